// A window that a test drags files from, as a file manager does: a press on it starts a drag of
// the files named on the command line through the X server's drag protocol. It prints "ready"
// once shown, "dragging" once the drag holds the pointer, then the drop's action. It stays until
// ended: the window that took the drop asks it for the files only then.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
    }

protected:
    void showEvent(QShowEvent*) override {
        std::puts("ready");
        std::fflush(stdout);
    }

    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Runs inside the drag's own loop, so the pointer is held by then.
        QTimer::singleShot(0, [] {
            std::puts("dragging");
            std::fflush(stdout);
        });
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QApplication::arguments().mid(1)) {
        urls << QUrl::fromLocalFile(path);
    }
    DragSource source(urls);
    source.setGeometry(10, 880, 200, 100);
    source.show();
    return QApplication::exec();
}
