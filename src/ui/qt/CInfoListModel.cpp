/*
 * Keeps the message list's lines and announces each non-empty batch appended to them as one row
 * insertion.
 */
#include "ui/qt/CInfoListModel.h"

namespace morvane {

int CInfoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mLines.size());
}

QVariant CInfoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return mLines[static_cast<std::size_t>(index.row())];
    return {};
}

void CInfoListModel::AppendLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    const int first = rowCount();
    // The last row is inclusive: three lines after five rows announce rows 5 to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    mLines.insert(mLines.end(), lines.begin(), lines.end());
    endInsertRows();
}

}  // namespace morvane
