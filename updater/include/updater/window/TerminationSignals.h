#pragma once

#include <csignal>

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (what a logout, a shutdown, Ctrl-C or a closed terminal send)
// turned into a Qt signal on the GUI thread. The handler only writes the signal's number into
// a pipe; a socket notifier reads it in whatever event loop runs at the time: the main one, a
// message box's or a file dialog's. One object at a time holds the handlers; the previous ones
// are put back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made or another object holds the handlers: the signals
    // then keep the action they had.
    bool isInstalled() const { return mInstalled; }

signals:
    void received(int signal);

private:
    void readPending();

    int mPipe[2] = {-1, -1};
    bool mInstalled = false;
    struct sigaction mPrevious[3] {};
    QSocketNotifier* mNotifier = nullptr;
};
