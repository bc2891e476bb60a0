// The main window's layout: the designed sizes, and the sizes the layout routine reads and sets,
// kept in twips and rounded to pixels only when handed to a widget.
#include "ui/qt/frmMorvaneQt.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "text/Err.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/CInfoListView.h"
#include "ui/Twips.h"

namespace morvane {

namespace {

constexpr std::int32_t kInvalidPropertyValue = 380;

std::size_t Slot(LayoutControl control) { return static_cast<std::size_t>(control); }

// The value kept in twips while the widget still has its rounded pixels, else the pixels.
float ReadBack(float kept, int pixels, double dpi) {
    return TwipsToPixels(kept, dpi) == pixels ? kept : PixelsToTwips(pixels, dpi);
}

}  // namespace

void frmMorvaneQt::SetDesignedGeometry() {
    mOuterWidth = kDesignedWidth;
    mOuterHeight = kDesignedHeight;
    resize(TwipsToPixels(mOuterWidth, DpiX()), TwipsToPixels(mOuterHeight, DpiY()));
    PlaceDesignedControls(*this);
}

double frmMorvaneQt::DpiX() const { return logicalDpiX() > 0 ? logicalDpiX() : 96.0; }
double frmMorvaneQt::DpiY() const { return logicalDpiY() > 0 ? logicalDpiY() : 96.0; }

QWidget* frmMorvaneQt::Widget(LayoutControl control) const {
    switch (control) {
    case LayoutControl::Run: return cmdRun;
    case LayoutControl::Cancel: return cmdCancel;
    case LayoutControl::Frame: return frDbOpen;
    case LayoutControl::Dir: return Dir;
    case LayoutControl::TxtDb: return txtDb;
    case LayoutControl::Open: return cmdOpen;
    case LayoutControl::Info: return lstInfo;
    case LayoutControl::Status: return staStatus;
    case LayoutControl::Prefixes: return cmdPrefixes;
    case LayoutControl::About: return cmdAbout;
    }
    Raise(errc::InvalidCall, u"frmMorvaneQt.Widget");
}

float frmMorvaneQt::OuterWidth() { return ReadBack(mOuterWidth, frameGeometry().width(), DpiX()); }
float frmMorvaneQt::OuterHeight() { return ReadBack(mOuterHeight, frameGeometry().height(), DpiY()); }

void frmMorvaneQt::SetOuterWidth(float width) {
    if (width < 0) Raise(kInvalidPropertyValue, u"frmMorvaneQt.Width", u"Invalid property value");
    const int border = frameGeometry().width() - geometry().width();
    mOuterWidth = width;
    resize(std::max(0, TwipsToPixels(width, DpiX()) - border), height());
}

void frmMorvaneQt::SetOuterHeight(float height) {
    if (height < 0) Raise(kInvalidPropertyValue, u"frmMorvaneQt.Height", u"Invalid property value");
    const int border = frameGeometry().height() - geometry().height();
    mOuterHeight = height;
    resize(width(), std::max(0, TwipsToPixels(height, DpiY()) - border));
}

float frmMorvaneQt::ClientWidth() {
    const int border = frameGeometry().width() - geometry().width();
    return OuterWidth() - PixelsToTwips(border, DpiX());
}

float frmMorvaneQt::ClientHeight() {
    const int border = frameGeometry().height() - geometry().height();
    return OuterHeight() - PixelsToTwips(border, DpiY());
}

TwipsRect frmMorvaneQt::Rect(LayoutControl control) {
    const QRect g = Widget(control)->geometry();
    const TwipsRect& kept = mTwips[Slot(control)];
    return TwipsRect{ReadBack(kept.Left, g.x(), DpiX()), ReadBack(kept.Top, g.y(), DpiY()),
                     ReadBack(kept.Width, g.width(), DpiX()), ReadBack(kept.Height, g.height(), DpiY())};
}

void frmMorvaneQt::Move(LayoutControl control, float left, float top) {
    TwipsRect& kept = mTwips[Slot(control)];
    const TwipsRect now = Rect(control);
    kept = TwipsRect{left, top, now.Width, now.Height};
    Widget(control)->move(TwipsToPixels(left, DpiX()), TwipsToPixels(top, DpiY()));
}

void frmMorvaneQt::Move(LayoutControl control, float left, float top, double width, float height) {
    if (width < 0 || height < 0) Raise(kInvalidPropertyValue, u"frmMorvaneQt.Move", u"Invalid property value");
    int pixelHeight = TwipsToPixels(height, DpiY());
    // The message list shows whole lines only and takes the height that holds them.
    if (control == LayoutControl::Info)
        pixelHeight = lstInfo->WholeLinesHeight(pixelHeight, TwipsToPixels(width, DpiX()));
    mTwips[Slot(control)] = TwipsRect{left, top, static_cast<float>(width), height};
    Widget(control)->setGeometry(TwipsToPixels(left, DpiX()), TwipsToPixels(top, DpiY()), TwipsToPixels(width, DpiX()),
                                 pixelHeight);
}

}  // namespace morvane
