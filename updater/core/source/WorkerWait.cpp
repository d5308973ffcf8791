#include "updater/core/WorkerWait.h"

#include <QtGlobal>

#include "scsilib/linux/SgConnection.h"

namespace {

// Two command timeouts without progress end a worker on a silent disk (the SCSI layer's
// ScsiEnvironment::kSilencesBeforeGivingUp); the margin covers the disk's close and the
// history's end line after the last command.
constexpr unsigned kSilentCommandsBeforeNotAnswering = 2;
constexpr std::chrono::milliseconds kWorkerEndDeadline{
    kSilentCommandsBeforeNotAnswering * VarnoScsiLib::kDefaultSgTimeoutMs + 5000};

} // namespace

std::chrono::milliseconds workerEndDeadline()
{
    // Tests shorten it to see an overrun without waiting a minute.
    bool ok = false;
    const int overridden = qEnvironmentVariableIntValue("PELLIX_WORKER_END_DEADLINE_MS", &ok);
    return ok && overridden >= 0 ? std::chrono::milliseconds(overridden) : kWorkerEndDeadline;
}

void reportWorkerOverrun(const char* owner, std::chrono::milliseconds deadline)
{
    qWarning("%s: the worker is still running %lld ms after it was asked to end; waiting for it, "
             "since it reads the package and writes the disk that would otherwise be let go under it",
             owner, static_cast<long long>(deadline.count()));
}
