#include "updater/window/UpdaterOptions.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include "updater/demo/DemoFiles.h"
#include "emulator/EmulatedPlatform.h"

bool parseUpdaterOptions(const QStringList& arguments, UpdaterOptions& options, QString& problem)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size()) {
                problem = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument.startsWith(QLatin1String("-psn_"))) {
            continue;
        } else if (argument == QLatin1String("--package")) {
            // A desktop entry's "--package %f" started without a file leaves the option last,
            // alone: no package given.
            if (i + 1 == arguments.size())
                break;
            if (!value(options.package))
                return false;
        } else if (argument.startsWith(QLatin1String("--package="))) {
            options.package = argument.mid(10);
        } else if (argument == QLatin1String("--emulate")) {
            QString image;
            if (!value(image))
                return false;
            options.emulate << image;
        } else if (argument.startsWith(QLatin1String("--emulate="))) {
            options.emulate << argument.mid(10);
        } else if (argument == QLatin1String("--trust-dir")) {
            QString directory;
            if (!value(directory))
                return false;
            options.trustDirectories << directory;
        } else if (argument.startsWith(QLatin1String("--trust-dir="))) {
            options.trustDirectories << argument.mid(12);
        } else if (argument == QLatin1String("--require-signature")) {
            options.requireSignature = true;
        } else if (argument == QLatin1String("--demo")) {
            options.demo = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else {
            problem = QStringLiteral("unknown option %1").arg(argument);
            return false;
        }
    }
    return true;
}

QString updaterUsage()
{
    return QStringLiteral(
        "Usage: pellix-updater [--package FILE] [--emulate IMAGE]... [--demo] [--trust-dir DIR]...\n"
        "                      [--require-signature]\n"
        "Updates the firmware of an attached Pellix disk and resets its settings.\n\n"
        "  --package FILE   update package (default: pellixupdate.cab, then .pellixupdate.cab,\n"
        "                   in the working directory)\n"
        "  --emulate IMAGE  attach a disk image as an emulated Pellix drive (repeatable;\n"
        "                   PELLIX_EMULATE=IMAGE[:IMAGE...] adds more; the images linked into\n"
        "                   the folder PELLIX_EMULATE_DIR are plugged in and out at run time)\n"
        "  --demo           run on a temporary demo disk (firmware 1.2) and package (1.3)\n"
        "  --trust-dir DIR  trusted certificates (PEM) for the package's signature, instead of\n"
        "                   /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted\n"
        "                   (repeatable; PELLIX_TRUST_DIR=DIR[:DIR...] does the same)\n"
        "  --require-signature  refuse a package without a valid signature (as\n"
        "                   RequireSignature=true in /etc/pellix-updater/updater.conf does)\n");
}

std::optional<QString> finderStartDirectory(const QStringList& arguments, const QString& workingDirectory,
                                            const QString& bundlePath)
{
    bool fromFinder = false;
    for (int i = 1; i < arguments.size(); ++i)
        fromFinder = fromFinder || arguments[i].startsWith(QLatin1String("-psn_"));
    if (!fromFinder || QDir::cleanPath(workingDirectory) != QLatin1String("/"))
        return std::nullopt;
    const QString bundle = QDir::cleanPath(bundlePath);
    if (!bundle.endsWith(QLatin1String(".app")))
        return std::nullopt;
    const int slash = bundle.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : bundle.left(slash);
}

UpdaterSession::UpdaterSession() = default;
UpdaterSession::~UpdaterSession() = default;

bool UpdaterSession::start(const UpdaterOptions& options, QString& problem)
{
    mPackagePath = options.package;
    std::vector<std::string> images;
    for (const QString& image : options.emulate)
        images.push_back(QFile::encodeName(image).toStdString());

    if (options.demo) {
        mDemoDirectory = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pellix-demo-XXXXXX")));
        DemoFiles files;
        if (!mDemoDirectory->isValid()) {
            problem = QStringLiteral("cannot create a temporary folder for the demo");
            return false;
        }
        if (!makeDemoFiles(mDemoDirectory->path(), files, problem))
            return false;
        images.push_back(QFile::encodeName(files.disk).toStdString());
        if (mPackagePath.isEmpty())
            mPackagePath = files.package;
    }

    // The demo writes at a USB 2.0 disk's pace, so that its progress can be watched;
    // PELLIX_EMULATE_RATE still sets another.
    VarnoEmulator::AttachFailure failure;
    if (!VarnoEmulator::installPlatformFromEnvironment(images, &failure,
                                                       options.demo ? kDemoWriteRate : 0)) {
        problem = QString::fromStdString(VarnoEmulator::describeAttachFailure(failure));
        return false;
    }
    mEmulated = !images.empty() || !VarnoEmulator::splitImageList(qEnvironmentVariable("PELLIX_EMULATE").toStdString()).empty() ||
                !qEnvironmentVariableIsEmpty("PELLIX_EMULATE_DIR");
    return true;
}
