/*
 * Turns the command line into an UpdaterOptions and prepares what the run works on.
 * answerWithoutDisplay handles help and version requests first and otherwise tells its caller to
 * carry on. It shares parseUpdaterOptions with an ordinary start, and one table of options feeds
 * both the parser and the usage text. finderStartDirectory works out a folder to start in from the
 * raw arguments. UpdaterSession::start then takes the parsed options, makes the demo files if
 * asked, and installs the emulated platform.
 */
#include "updater/window/UpdaterOptions.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "updater/demo/DemoFiles.h"
#include "emulator/EmulatedPlatform.h"
#include "updater/core/Translations.h"

namespace {

// The options, described once for the parser and for --help.
struct OptionSet {
    // These texts are translated while an OptionSet is being built, so the translators must be
    // installed before that or the help stays in the source language.
    QCommandLineOption package{QStringLiteral("package"),
                               QCoreApplication::translate("pellix-updater",
                                   "Update package (default: pellixupdate.cab, then .pellixupdate.cab, in the working directory)."),
                               QStringLiteral("FILE")};
    QCommandLineOption emulate{QStringLiteral("emulate"),
                               QCoreApplication::translate("pellix-updater",
                                   "Attach a disk image as an emulated Pellix drive (repeatable; PELLIX_EMULATE=IMAGE[:IMAGE...] adds more, and the images linked into the folder PELLIX_EMULATE_DIR are plugged in and out at run time)."),
                               QStringLiteral("IMAGE")};
    // Without a value name this is a plain switch, read with isSet; the options that name a value
    // are read with values.
    QCommandLineOption demo{QStringLiteral("demo"),
                            QCoreApplication::translate("pellix-updater",
                                "Run on a temporary demo disk (firmware 1.2) and package (1.3).")};
    QCommandLineOption trustDir{QStringLiteral("trust-dir"),
                                QCoreApplication::translate("pellix-updater",
                                    "Trusted certificates (PEM) for the package's signature, instead of /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable; PELLIX_TRUST_DIR=DIR[:DIR...] does the same)."),
                                QStringLiteral("DIR")};
    QCommandLineOption requireSignature{QStringLiteral("require-signature"),
                                        QCoreApplication::translate("pellix-updater",
                                            "Refuse a package without a valid signature (as RequireSignature=true in /etc/pellix-updater/updater.conf does).")};
};

void describe(QCommandLineParser& parser, OptionSet& options)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "pellix-updater", "Updates the firmware of an attached Pellix disk and resets its settings."));
    // parseUpdaterOptions later asks for "help", "help-all" and "version" by name, and these two
    // calls are what define them.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.package, options.emulate, options.demo, options.trustDir, options.requireSignature});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QCoreApplication::translate("pellix-updater", "Update package, as with --package."),
                                 QStringLiteral("[FILE]"));
}

} // namespace

// Expects the program's name as the first argument. On failure it returns false with the reason in
// problem and leaves options untouched, since the fields are filled only after every check has
// passed.
bool parseUpdaterOptions(const QStringList& arguments, UpdaterOptions& options, QString& problem)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        // The Finder's own argument.
        if (i > 0 && arguments[i].startsWith(QLatin1String("-psn_")))
            continue;
        // A desktop entry's "--package %f" started without a file leaves the option last,
        // alone: no package given.
        if (i > 0 && i + 1 == arguments.size() && arguments[i] == QLatin1String("--package"))
            continue;
        kept << arguments[i];
    }
    QCommandLineParser parser;
    OptionSet set;
    describe(parser, set);
    // Unlike process(), parse() neither prints nor exits, so the caller decides how an error or a
    // help request is answered.
    if (!parser.parse(kept)) {
        problem = parser.errorText();
        return false;
    }
    // A file named alone is the package, as a file manager or a user gives it: one at most, and
    // not beside --package.
    const QStringList files = parser.positionalArguments();
    const QStringList packages = parser.values(set.package);
    // The last file is the one named: "a.cab b.cab" and "--package a.cab b.cab" both complain
    // about b.cab.
    if (files.size() > 1 || (files.size() == 1 && !packages.isEmpty())) {
        problem = QCoreApplication::translate("pellix-updater", "unexpected argument %1").arg(files.constLast());
        return false;
    }
    // With --package given twice the last one counts: "--package a.cab --package b.cab" gives
    // b.cab. With neither form the path stays empty, which lets UpdaterSession::start put the
    // demo's package there.
    options.package = !files.isEmpty() ? files.constFirst() : packages.isEmpty() ? QString() : packages.constLast();
    options.emulate = parser.values(set.emulate);
    options.trustDirectories = parser.values(set.trustDir);
    options.requireSignature = parser.isSet(set.requireSignature);
    options.demo = parser.isSet(set.demo);
    options.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    options.version = parser.isSet(QStringLiteral("version"));
    return true;
}

// Needs an existing application object, because the help text takes the program's name from it.
QString updaterUsage()
{
    QCommandLineParser parser;
    OptionSet set;
    describe(parser, set);
    return parser.helpText();
}

QString updaterVersion()
{
    return QStringLiteral("pellix-updater %1\n").arg(QStringLiteral(PELLIX_UPDATER_VERSION));
}

// Returns 0 when the answer was printed, 2 for a command line that does not parse, and -1 when the
// normal start should go on. The application object made here is gone on return, so the caller can
// create its own; Qt allows one at a time.
int answerWithoutDisplay(int argc, char** argv)
{
    QStringList arguments;
    bool wanted = false;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        arguments << argument;
        if (i > 0 && (argument == QLatin1String("--help") || argument == QLatin1String("-h")
                      || argument == QLatin1String("--help-all") || argument == QLatin1String("-?")
                      || argument == QLatin1String("--version") || argument == QLatin1String("-v")))
            wanted = true;
    }
    // An ordinary start leaves here, before an application object is created.
    if (!wanted)
        return -1;
    // Only the help's words need the application object (for the translations); it needs no
    // display.
    QCoreApplication core(argc, argv);
    core.setApplicationName(QStringLiteral("pellix-updater"));
    core.setApplicationVersion(QStringLiteral(PELLIX_UPDATER_VERSION));
    installTranslations(core);
    UpdaterOptions options;
    QString problem;
    if (!parseUpdaterOptions(arguments, options, problem)) {
        std::fprintf(stderr, "pellix-updater: %s\n\n%s", qPrintable(problem), qPrintable(updaterUsage()));
        return 2;
    }
    // Help wins when both help and version are given.
    if (options.help)
        std::fputs(qPrintable(updaterUsage()), stdout);
    else if (options.version)
        std::fputs(qPrintable(updaterVersion()), stdout);
    else
        return -1; // the word was an option's value ("--package --help" names a file)
    std::fflush(stdout);
    return 0;
}

// Gives a folder only when a "-psn_" argument is present, the working directory is the root and
// the path is an .app bundle; otherwise nullopt. It needs the raw argument list, as
// parseUpdaterOptions leaves that argument out of what it parses.
std::optional<QString> finderStartDirectory(const QStringList& arguments, const QString& workingDirectory,
                                            const QString& bundlePath)
{
    bool fromFinder = false;
    for (int i = 1; i < arguments.size(); ++i)
        fromFinder = fromFinder || arguments[i].startsWith(QLatin1String("-psn_"));
    if (!fromFinder || QDir::cleanPath(workingDirectory) != QLatin1String("/"))
        return std::nullopt;
    // Cleaning drops a trailing slash, which would otherwise defeat the test for ".app".
    const QString bundle = QDir::cleanPath(bundlePath);
    if (!bundle.endsWith(QLatin1String(".app")))
        return std::nullopt;
    const int slash = bundle.lastIndexOf(QLatin1Char('/'));
    // "/Applications/Pellix.app" has its last slash at 13, which leaves "/Applications". For
    // "/Pellix.app" the slash is at 0 and the cut would be empty, so the root is returned.
    return slash <= 0 ? QStringLiteral("/") : bundle.left(slash);
}

UpdaterSession::UpdaterSession() = default;
UpdaterSession::~UpdaterSession() = default;

// Returns false with the reason in problem. The demo files come before the platform is installed,
// because the demo disk has to be in the list of images handed to it.
bool UpdaterSession::start(const UpdaterOptions& options, QString& problem)
{
    mPackagePath = options.package;
    std::vector<std::string> images;
    for (const QString& image : options.emulate)
        images.push_back(QFile::encodeName(image).toStdString());

    if (options.demo) {
        // The folder is removed along with this object, so the session must live as long as the
        // demo disk and package are in use.
        mDemoDirectory = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pellix-demo-XXXXXX")));
        DemoFiles files;
        if (!mDemoDirectory->isValid()) {
            problem = QStringLiteral("cannot create a temporary folder for the demo");
            return false;
        }
        if (!makeDemoFiles(mDemoDirectory->path(), files, problem))
            return false;
        // The demo disk joins any --emulate images rather than replacing them, while a package the
        // user named takes precedence over the demo's.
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
    // The folder variable counts even while the folder holds no image, since images can be plugged
    // in there later.
    mEmulated = !images.empty() || !VarnoEmulator::splitImageList(qEnvironmentVariable("PELLIX_EMULATE").toStdString()).empty() ||
                !qEnvironmentVariableIsEmpty("PELLIX_EMULATE_DIR");
    return true;
}
