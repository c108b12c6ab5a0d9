#include "ui/widgets/application_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>

namespace tmv14 {
namespace {

// A standard icon of `style`, asked for when it is first drawn or measured.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}

    // Sizes come in device pixels here: the application's pixel ratio must not apply again.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(style_, which_); }
    QString key() const override { return QStringLiteral("tmv14-deferred-standard-icon"); }

private:
    const QIcon& icon() {
        if (icon_.isNull() && style_) {
            icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<QStyle> style_;  // gone with the style it came from: the icon then draws nothing
    QStyle::StandardPixmap which_;
    QIcon icon_;
};

}  // namespace

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    // Created with every menu bar, shown only when the bar overflows.
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        return QIcon(new DeferredStandardIcon(baseStyle(), icon));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void UseApplicationStyle() {
    QApplication::setStyle(new ApplicationStyle);
}

}  // namespace tmv14
