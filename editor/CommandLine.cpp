#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "FileCommands.h"
#include "HandlerGuard.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// Options that QGuiApplication and QApplication take for themselves; those with a value take
// the next argument unless it is given after "=".
constexpr std::string_view kWindowSystemOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::string_view kWindowSystemFlags[] = {"reverse", "widgetcount"};

bool TakesValue(std::string_view name) {
    return std::find(std::begin(kWindowSystemOptionsWithValue),
                     std::end(kWindowSystemOptionsWithValue),
                     name) != std::end(kWindowSystemOptionsWithValue);
}

// One dash or two, as Qt's own options are written either way. "-hv" is one unknown option,
// not -h and -v: the editor has no short options to run together.
void Describe(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription("An editor for the cell grid of .gat map files.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("FILE", "The .gat map to open.", "[FILE]");
    for (std::string_view name : kWindowSystemOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name.data(), qsizetype(name.size())));
        option.setValueName("value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (std::string_view name : kWindowSystemFlags) {
        QCommandLineOption option(QString::fromLatin1(name.data(), qsizetype(name.size())));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Qt reads arguments as text, and bytes that are not valid UTF-8 come out of that as the
// replacement character, so a file name is taken from argv itself: the arguments that are
// not options or their values, in the order the parser finds them.
std::vector<std::string> PositionalBytes(int argc, char** argv) {
    std::vector<std::string> found;
    bool onlyNames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (onlyNames || argument == "-" || !argument.starts_with('-')) {
            found.emplace_back(argument);
        } else if (argument == "--") {
            onlyNames = true;
        } else {
            std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
            if (name.find('=') == std::string_view::npos && TakesValue(name)) {
                ++i;
            }
        }
    }
    return found;
}

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// A relative name is the folder the editor started in, then the name, bytes as given.
std::string Absolute(const std::string& name) {
    if (name.starts_with('/')) {
        return name;
    }
    std::error_code failed;
    const std::string folder = std::filesystem::current_path(failed).native();
    return failed ? name : folder + "/" + name;
}

}  // namespace

StartUpRequest ReadCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    Describe(parser);
    StartUpRequest request;
    request.helpText = parser.helpText();
    const auto usageError = [&request](const QString& message) {
        request.action = StartUpRequest::Action::UsageError;
        request.error = message;
        return request;
    };
    if (!parser.parse(Arguments(argc, argv))) {
        return usageError(parser.errorText());
    }
    if (parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version")) {
        request.action = StartUpRequest::Action::ShowHelpOrVersion;
        return request;
    }
    const std::vector<std::string> names = PositionalBytes(argc, argv);
    if (parser.positionalArguments().size() > 1 || names.size() > 1) {
        return usageError("open one map at a time");
    }
    if (!names.empty()) {
        request.file = Absolute(names.front());
    }
    return request;
}

void ShowHelpOrVersion(int argc, char** argv) {
    QCommandLineParser parser;
    Describe(parser);
    parser.process(Arguments(argc, argv));
    std::exit(0);  // process() has answered and ended the program already
}

void OpenAtStartUp(TfInterface& window, const std::string& fileName) {
    QTimer::singleShot(0, &window,
                       Guarded([&window, fileName] { window.fileCommands().loadFile(fileName); }));
}

}  // namespace tessvale
