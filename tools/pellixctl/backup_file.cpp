/*
 * Hands the path, JSON, parsing and reading of a backup's description to the shared backup
 * description functions, and turns the problem code that parsing or reading yields into a sentence
 * for the user.
 */
#include "pellixctl/backup_file.h"

#include <algorithm>

#include "pellixctl/disk_report.h"
#include "pellixctl/words.h"

namespace pellixctl {

std::string descriptionPath(const std::string& image)
{
    return backupDescriptionPath(image);
}

nlohmann::json descriptionJson(const BackupDescription& d)
{
    return backupDescriptionJson(d);
}

namespace {

// What is wrong with a description, in words.
std::string problemWords(descriptionProblem_e problem)
{
    // There is no default, so a compiler that warns about unhandled enumerators points out a new
    // problem that has no sentence yet.
    switch (problem) {
    case descriptionProblem_e::None: break;
    case descriptionProblem_e::NotJson: return say(Words::tr("it is not JSON", "a backup's description"));
    case descriptionProblem_e::NotABackup:
        return say(Words::tr("it does not describe a Pellix backup", "a backup's description"));
    case descriptionProblem_e::BadField:
        return say(Words::tr("a field is missing or has the wrong type", "a backup's description"));
    case descriptionProblem_e::BadCapacity:
        return say(Words::tr("its capacity is not a whole number of blocks", "a backup's description"));
    case descriptionProblem_e::AreasOutside:
        return say(Words::tr("its list of areas does not fit the disk", "a backup's description"));
    case descriptionProblem_e::NoAreas:
        return say(Words::tr("it lists no areas or no digest", "a backup's description"));
    }
    // Reached for None, whose empty text means nothing is wrong.
    return std::string();
}

} // namespace

bool parseDescription(const std::string& text, BackupDescription& out, std::string& why)
{
    const descriptionProblem_e problem = parseBackupDescription(text, out);
    // Written on success too: `why` then becomes empty, and a reason the caller kept there is
    // lost.
    why = problemWords(problem);
    return problem == descriptionProblem_e::None;
}

DescriptionRead readDescription(const std::string& image, BackupDescription& description, std::string& why)
{
    descriptionProblem_e problem = descriptionProblem_e::None;
    switch (readBackupDescription(image, description, problem)) {
    // Missing and Read leave `why` as it was, so a caller that passes it empty, as showImageInfo
    // does, can take any text in it as a description that exists but is unusable.
    case BackupDescriptionRead::Missing: return DescriptionRead::Missing;
    case BackupDescriptionRead::Read: return DescriptionRead::Read;
    case BackupDescriptionRead::Unusable: break;
    }
    why = problemWords(problem);
    return DescriptionRead::Unusable;
}

} // namespace pellixctl
