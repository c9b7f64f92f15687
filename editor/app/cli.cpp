// kubboedit's command line: argument parsing and the three commands over the editor model.
#include "editor/app/cli.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

#include "editor/core/EditorModel.h"
#include "editor/core/LevelDump.h"

namespace kubbo {

namespace {

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::optional<int> first;
    std::string original = "kubbo.ori";
    bool shuffleLevels = false;
    bool shuffleDice = false;
    std::optional<std::uint64_t> seed;  // none: seeded from the clock
};

template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// Fills options or returns the one-line complaint.
std::string parse(const std::vector<std::string>& args, Options& o) {
    o.command = args[0];
    std::size_t wanted = 0;
    if (o.command == "dump")
        wanted = 1;
    else if (o.command == "resave" || o.command == "export-sms")
        wanted = 2;
    else
        return "unknown command '" + o.command + "'";
    const bool saving = wanted == 2;
    const bool sms = o.command == "export-sms";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (saving && a == "--shuffle-levels") {
            o.shuffleLevels = true;
        } else if (saving && a == "--shuffle-dice") {
            o.shuffleDice = true;
        } else if (saving && a == "--seed") {
            if (i + 1 >= args.size()) return a + " needs a value";
            const std::string& value = args[++i];
            o.seed = parseNumber<std::uint64_t>(value);
            if (!o.seed) return "--seed needs a whole number, not '" + value + "'";
        } else if (sms && (a == "--first" || a == "--original")) {
            if (i + 1 >= args.size()) return a + " needs a value";
            const std::string& value = args[++i];
            if (a == "--original") {
                if (value.empty()) return "--original needs a file name, not an empty one";
                o.original = value;
            } else {
                o.first = parseNumber<int>(value);
                if (!o.first) return "--first needs a level number, not '" + value + "'";
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown argument '" + a + "' for " + o.command;
        } else if (a.empty()) {
            return "an empty argument is no file name";
        } else {
            o.files.push_back(a);
        }
    }
    if (o.files.size() != wanted)
        return o.command + " takes " + (wanted == 1 ? std::string("LIB") : std::string("LIB OUT"));
    return {};
}

}  // namespace

bool isLibraryArgument(const std::string& argument) {
    return !argument.empty() && argument[0] != '-' && argument != "dump" &&
           argument != "resave" && argument != "export-sms";
}

void printUsage(std::ostream& out) {
    out << "usage: kubboedit                 open the editor window\n"
           "       kubboedit LIB             open the editor window with the library\n"
           "       kubboedit dump LIB        print every level of the library\n"
           "       kubboedit resave LIB OUT [--shuffle-levels] [--seed N]\n"
           "       kubboedit export-sms LIB OUT [--first N] [--original PATH] [--shuffle-levels] "
           "[--shuffle-dice] [--seed N]\n"
           "       kubboedit --help | --version\n"
           "--seed N repeats a shuffle exactly; without it the shuffles are seeded from the "
           "clock.\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        printUsage(out);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "kubboedit " << KUBBO_VERSION << "\n";
        return 0;
    }
    Options o;
    if (const std::string problem = parse(args, o); !problem.empty()) {
        err << "kubboedit: " << problem << " (see kubboedit --help)\n";
        return 2;
    }
    EditorModel model(std::make_unique<SeededRandom>(o.seed ? *o.seed : clockSeed()));
    if (const FileResult loaded = model.BtnLoadClick(o.files[0]); !loaded.ok) {
        err << "kubboedit: " << loaded.error << "\n";
        return 1;
    }
    if (o.command == "dump") {
        out << dumpLevels(model);
        return 0;
    }
    model.setRandLevLib(o.shuffleLevels);
    model.setLevRandSms(o.shuffleLevels);
    model.setDiceRandSms(o.shuffleDice);
    if (o.command == "resave") {
        if (const FileResult saved = model.BtnSaveClick(o.files[1]); !saved.ok) {
            err << "kubboedit: " << saved.error << "\n";
            return 1;
        }
        return 0;
    }
    model.setSelectedItem(-1);
    if (o.first) {
        if (*o.first < 1 || *o.first > model.levelCount()) {
            err << "kubboedit: --first " << *o.first << ": the library has " << model.levelCount()
                << " levels\n";
            return 2;
        }
        model.setSelectedItem(*o.first - 1);
    }
    if (model.BtnSaveSmsClick(o.files[1], o.original) != SmsResult::Saved) {
        err << model.errorText() << "\n";
        if (!model.smsFailureReason().empty()) err << model.smsFailureReason() << "\n";
        return 1;
    }
    return 0;
}

int runCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return runCommandLine(args, std::cout, std::cerr);
}

}  // namespace kubbo
