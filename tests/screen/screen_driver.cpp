// Preloaded into quillon by the screen scripts (screenshots, session benchmark) as the person at
// the keyboard, steered from outside: it reads one command a line from the socket whose number
// TESSEL_SCREEN_DRIVER_FD gives and writes one JSON event a line back. Events say when a
// window of the module is shown on screen (exposed) and where, and when it is hidden; the
// times are CLOCK_MONOTONIC seconds, the clock of the outside captures.
//
// Commands act on the active modal window (the sheet or dialog that runs):
//   control ID     click the visible control with that identifier
//   button TEXT    click the visible push button with that text
//   tab N          click tab N of its tab bar
//   type ID TEXT   replace the text of line edit ID, then leave it with Tab
//   tabs           report its tab count and tab texts
//   accept         accept it (a message box: OK)
// A click is reported as "clicked" before and "returned" after it (a click that runs a modal
// window or a write returns only when that is over).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

int g_fd = -1;
std::string g_pending;
QPointer<QSocketNotifier> g_notifier;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Send(QJsonObject event) {
    if (g_fd < 0) {
        return;
    }
    event.insert(QStringLiteral("t"), Now());
    std::string line = QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(g_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

QJsonArray Rect(const QWidget* w) {
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), w->width(), w->height()};
}

QWidget* Target() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : QApplication::activeWindow();
}

void Fail(const QString& command, const QString& why) {
    Send({{QStringLiteral("event"), QStringLiteral("error")},
          {QStringLiteral("command"), command},
          {QStringLiteral("error"), why}});
}

// Clicks w after this callback, so that a modal window the click runs does not block commands.
void Click(const QString& command, QWidget* w, std::function<void()> act) {
    QPointer<QWidget> guard(w);
    QTimer::singleShot(0, w, [command, guard, act = std::move(act)] {
        Send({{QStringLiteral("event"), QStringLiteral("clicked")},
              {QStringLiteral("command"), command}});
        if (guard) {
            act();
        }
        Send({{QStringLiteral("event"), QStringLiteral("returned")},
              {QStringLiteral("command"), command}});
    });
}

QWidget* FindControl(QWidget* window, int id) {
    for (auto* w : window->findChildren<QWidget*>()) {
        if (w->property("controlId").toInt() == id && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

QAbstractButton* FindButton(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (b->text() == text && b->isVisible()) {
            return b;
        }
    }
    return nullptr;
}

void Run(const QString& command) {
    QWidget* window = Target();
    if (window == nullptr) {
        Fail(command, QStringLiteral("no active window"));
        return;
    }
    const QString verb = command.section(QLatin1Char(' '), 0, 0);
    const QString rest = command.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("control") || verb == QLatin1String("button")) {
        QWidget* w = verb == QLatin1String("control") ? FindControl(window, rest.toInt())
                                                      : FindButton(window, rest);
        if (w == nullptr) {
            Fail(command, QStringLiteral("no such visible control in ") + window->windowTitle());
            return;
        }
        // A radio button or check box reacts only to a press on its indicator or text, which
        // the middle of a wide one is not; click() presses it wherever that is.
        auto* button = qobject_cast<QAbstractButton*>(w);
        Click(command, w, [w, button] {
            if (button != nullptr) {
                button->click();
            } else {
                QTest::mouseClick(w, Qt::LeftButton);
            }
        });
    } else if (verb == QLatin1String("tab") || verb == QLatin1String("tabs")) {
        auto* bar = window->findChild<QTabBar*>();
        if (bar == nullptr) {
            Fail(command, QStringLiteral("no tab bar in ") + window->windowTitle());
            return;
        }
        if (verb == QLatin1String("tabs")) {
            QJsonArray texts;
            for (int i = 0; i < bar->count(); ++i) {
                texts.append(bar->tabText(i));
            }
            Send({{QStringLiteral("event"), QStringLiteral("tabs")},
                  {QStringLiteral("count"), bar->count()},
                  {QStringLiteral("texts"), texts}});
            return;
        }
        const int index = rest.toInt();
        if (index < 0 || index >= bar->count()) {
            Fail(command, QStringLiteral("no such tab"));
            return;
        }
        Click(command, bar, [bar, index] {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        });
    } else if (verb == QLatin1String("type")) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(window, rest.section(' ', 0, 0).toInt()));
        if (edit == nullptr) {
            Fail(command, QStringLiteral("no such visible line edit"));
            return;
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, rest.section(QLatin1Char(' '), 1));
        QTest::keyClick(edit, Qt::Key_Tab);
        Send({{QStringLiteral("event"), QStringLiteral("typed")},
              {QStringLiteral("command"), command}});
    } else if (verb == QLatin1String("accept")) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog == nullptr) {
            Fail(command, QStringLiteral("the active window is no dialog"));
            return;
        }
        Click(command, dialog, [dialog] { dialog->accept(); });
    } else {
        Fail(command, QStringLiteral("unknown command"));
    }
}

void ReadCommands() {
    char buffer[4096];
    const ssize_t n = ::read(g_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        // The other end is gone: nothing more will come, and a notifier left on would fire
        // without end.
        if (g_notifier != nullptr) {
            g_notifier->setEnabled(false);
        }
        return;
    }
    g_pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end = g_pending.find('\n'); end != std::string::npos;
         end = g_pending.find('\n')) {
        const QString command = QString::fromStdString(g_pending.substr(0, end)).trimmed();
        g_pending.erase(0, end + 1);
        if (!command.isEmpty()) {
            Run(command);
        }
    }
}

// Reports the module's windows as they reach the screen and leave it.
class WindowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window != nullptr) {
                Exposed(window);
            }
        } else if (event->type() == QEvent::Hide) {
            if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->isWindow()) {
                Send({{QStringLiteral("event"), QStringLiteral("hidden")},
                      {QStringLiteral("title"), w->windowTitle()}});
            }
        }
        return false;
    }

private:
    static void Exposed(QWindow* window) {
        if (!window->isExposed()) {
            return;
        }
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window) {
                w = top;
            }
        }
        if (w == nullptr || w->property("tesselScreenExposed").toBool()) {
            return;
        }
        // Once for each time it is shown.
        w->setProperty("tesselScreenExposed", true);
        QObject::connect(window, &QWindow::visibleChanged, w, [w](bool visible) {
            if (!visible) {
                w->setProperty("tesselScreenExposed", false);
            }
        });
        QJsonObject event{
            {QStringLiteral("event"), QStringLiteral("exposed")},
            {QStringLiteral("title"), w->windowTitle()},
            {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
            {QStringLiteral("rect"), Rect(w)},
            {QStringLiteral("background"), w->palette().color(QPalette::Window).name()}};
        for (auto* child : w->findChildren<QWidget*>()) {
            if (child->inherits("CfgAnimation")) {
                event.insert(QStringLiteral("animation"), Rect(child));
            }
        }
        Send(event);
    }
};

void Start() {
    const char* fd = std::getenv("TESSEL_SCREEN_DRIVER_FD");
    if (fd == nullptr) {
        return;
    }
    g_fd = std::atoi(fd);
    QCoreApplication* app = QCoreApplication::instance();
    auto* watch = new WindowWatch;
    watch->setParent(app);
    app->installEventFilter(watch);
    g_notifier = new QSocketNotifier(g_fd, QSocketNotifier::Read, app);
    QObject::connect(g_notifier, &QSocketNotifier::activated, &ReadCommands);
    QObject::connect(app, &QObject::destroyed, [] {
        Send({{QStringLiteral("event"), QStringLiteral("end")}});
    });
    Send({{QStringLiteral("event"), QStringLiteral("start")}});
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
