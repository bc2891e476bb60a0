#pragma once
// The lines of the message list. Lines are only ever appended, many at a time.

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

namespace morvane {

class CInfoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends the lines at the end, in order, as one insertion.
    void AppendLines(const QStringList& lines);
    [[nodiscard]] const QString& Line(int row) const { return mLines[static_cast<std::size_t>(row)]; }

private:
    std::vector<QString> mLines;
};

}  // namespace morvane
