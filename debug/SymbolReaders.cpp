// One small reader per symbol format, the extension table and the loaders from disk.
#include "debug/SymbolReaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "debug/Numbers.h"

namespace quarvo {

namespace {

// A symbol file of more than this is not one we would make sense of; reading it whole would only
// cost memory.
constexpr std::uintmax_t kMaxSymbolFileSize = 64u << 20;

// Whitespace here includes the '\r' of a CRLF file. The cast matters because isspace is undefined
// for a negative char, which a byte above 0x7F can be. Text of nothing but blanks comes back
// empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits off the next whitespace-separated word.
std::string_view nextWord(std::string_view& s) {
    // Trims first because the remainder of the previous call still starts with the blanks between
    // the words. When nothing is left the word is empty, and callers take that as a missing field.
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

std::optional<std::uint32_t> hexValue(std::string_view digits) {
    return wholeNumber<std::uint32_t>(digits, 16);
}

std::optional<std::uint32_t> decimalValue(std::string_view digits) {
    return wholeNumber<std::uint32_t>(digits, 10);
}

// "$1F", "0x1F", "1Fh" or plain decimal, as assemblers write values.
std::optional<std::uint32_t> assemblerValue(std::string_view text) {
    // Digits after '#' are read as hex with no look at the radix: "#10" is 16, while "10" below is
    // 10.
    if (!text.empty() && text.front() == '#') return hexValue(text.substr(1));
    // The radix must be settled before the digits are read, so "$0069" and "105" give the same
    // value.
    const int base = takeRadix(text, 10);
    return wholeNumber<std::uint32_t>(text, base);
}

// Runs one reader over the text. perLine gets a trimmed line that is not empty, so readers may use
// line.front() without a check. It returns how many labels or lines it added, 0 for a line that is
// fine but adds none, or a negative number for one it cannot make sense of.
template <class PerLine>
ReadCounts eachLine(std::string_view text, PerLine&& perLine) {
    ReadCounts counts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' gives npos: substr has then taken all of the text and all of it
        // is removed, which ends the loop. For "a\r\nb" the first pass finds end = 2, yields "a"
        // after trimming and leaves "b".
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trim(line);
        if (line.empty()) continue;
        const int added = perLine(line);
        if (added < 0) {
            ++counts.notUnderstood;
        } else {
            counts.added += static_cast<std::size_t>(added);
        }
    }
    return counts;
}

// "name:\tequ $0069", the label file the project's assembler writes.
int readLabelLine(std::string_view line, SymbolTable& table) {
    std::string_view rest = line;
    std::string_view name = nextWord(rest);
    // Two characters are the least that hold a name and its colon, so a lone ":" is refused.
    if (name.size() < 2 || name.back() != ':') return -1;
    name.remove_suffix(1);
    std::string_view equ = nextWord(rest);
    if (equ != "equ" && equ != "EQU") return -1;
    const auto value = assemblerValue(nextWord(rest));
    // The table keeps 16-bit addresses and would cut 0x10069 down to 0x0069, so larger values are
    // refused here. A further word after the value also makes the line fail. No bank is passed on,
    // so the label is visible in every bank view.
    if (!value || *value > 0xFFFF || !trim(rest).empty()) return -1;
    table.addLabel(std::string(name), *value);
    return 1;
}

// WLA-DX: "bank:address name" lines, alone or under [labels]; lines of [source files] and
// [addr-to-line mapping] give source lines. Other sections hold nothing we show.
class WlaReader {
  public:
    explicit WlaReader(SymbolTable& table) : table_(table) {}

    // The reader has state: section_ decides how each following line is read, and files_ gathers
    // what the mapping lines refer to. Lines must therefore arrive in file order, all to the same
    // reader.
    int line(std::string_view line) {
        if (line.front() == ';') return 0;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) return -1;
            // Keeps the name without its brackets: in "[labels]" close is 7, so six characters are
            // taken from position 1.
            section_ = std::string(line.substr(1, close - 1));
            return 0;
        }
        // Lines before the first section header are read as labels, which is how files without
        // headers work.
        if (section_.empty() || section_ == "labels") return label(line);
        // This is a prefix test, so a header that continues after "source files", say with a
        // format version, is accepted too.
        if (section_.rfind("source files", 0) == 0) return sourceFile(line);
        if (section_ == "addr-to-line mapping") return lineMapping(line);
        return 0;
    }

  private:
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> bankAddress(
        std::string_view word) {
        const std::size_t colon = word.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const auto bank = hexValue(word.substr(0, colon));
        const auto address = hexValue(word.substr(colon + 1));
        // The limits let callers narrow the pair without loss: a bank up to 0xFF fits std::int16_t
        // and can never turn into kAnyBank (-1). "01:4000" gives bank 1 and address 0x4000;
        // "1FF:4000" is refused.
        if (!bank || !address || *bank > 0xFF || *address > 0xFFFF) return std::nullopt;
        return std::pair{*bank, *address};
    }

    int label(std::string_view line) {
        std::string_view rest = line;
        const auto place = bankAddress(nextWord(rest));
        const std::string_view name = nextWord(rest);
        // A label line is exactly two words. A missing second word shows as an empty name, a third
        // one as text left in rest.
        if (!place || name.empty() || !trim(rest).empty()) return -1;
        table_.addLabel(std::string(name), place->second, static_cast<std::int16_t>(place->first));
        return 1;
    }

    int sourceFile(std::string_view line) {
        std::string_view rest = line;
        const auto id = hexValue(nextWord(rest));
        nextWord(rest);  // the file's checksum
        // The name is all that remains, not one word, so a path with spaces stays whole.
        const std::string_view name = trim(rest);
        if (!id || name.empty()) return -1;
        files_.emplace_back(*id, std::string(name));
        // A file name alone is neither a label nor a source line, so it does not raise the count.
        return 0;
    }

    int lineMapping(std::string_view line) {
        std::string_view rest = line;
        const auto place = bankAddress(nextWord(rest));
        // "ffff:llllllll": the line number may be wider than an address, so it is read here.
        const std::string_view second = nextWord(rest);
        const std::size_t colon = second.find(':');
        if (!place || colon == std::string_view::npos || !trim(rest).empty()) return -1;
        const auto file = hexValue(second.substr(0, colon));
        const auto number = hexValue(second.substr(colon + 1));
        if (!file || !number) return -1;
        auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const auto& f) { return f.first == *file; });
        // The file must have been listed before the mapping names it. A line that refers to an
        // unknown id counts as not understood.
        if (it == files_.end()) return -1;
        // The final true marks an assembler line, so a C line at the same address is preferred in
        // lookups.
        table_.addLine(it->second, *number, static_cast<std::uint16_t>(place->second),
                       static_cast<std::int16_t>(place->first), true);
        return 1;
    }

    SymbolTable& table_;
    std::string section_;
    std::vector<std::pair<std::uint32_t, std::string>> files_;
};

// The linker's names: "C$file$line$..." and "A$module$line" are source lines, "G$name$..." and
// "F<module>$name$..." name functions and globals for the compiler's own records; area starts and
// lengths ("s__CODE", "l__CODE") are not places.
int addLinkerName(std::string_view name, std::uint32_t linkedAddress, SymbolTable& table) {
    // Shared by the .noi, .map and .cdb readers. These names return 0, not -1, because they are
    // well-formed; as labels they would mislead, since a length is a number of bytes and not an
    // address.
    if (name.rfind("s__", 0) == 0 || name.rfind("l__", 0) == 0 || name.rfind(".__.", 0) == 0)
        return 0;
    const std::size_t dollar = name.find('$');
    if (dollar == std::string_view::npos) {
        // A name without '$' is an ordinary label. The linked address still carries its bank:
        // 0x14000 becomes address 0x4000 in bank 1.
        table.addBankedLabel(std::string(name), linkedAddress);
        return 1;
    }
    const std::string_view kind = name.substr(0, dollar);
    std::string_view rest = name.substr(dollar + 1);
    const std::size_t second = rest.find('$');
    const std::string_view first = rest.substr(0, second);
    // A name with one '$' leaves this empty, where rest.substr(second + 1) would wrap npos round
    // to 0 and return the first part again.
    const std::string_view after =
        second == std::string_view::npos ? std::string_view{} : rest.substr(second + 1);
    if (kind == "C") {
        const auto line = decimalValue(after.substr(0, after.find('$')));
        if (first.empty() || !line) return -1;
        table.addBankedLine(first, *line, linkedAddress, false);
        return 1;
    }
    if (kind == "A") {
        const auto line = decimalValue(after.substr(0, after.find('$')));
        if (first.empty() || !line) return -1;
        table.addBankedLine(std::string(first) + ".asm", *line, linkedAddress, true);
        return 1;
    }
    // The length test asks for a module name after the 'F'. "Fmain$count$0_0$0" adds the label
    // "count"; the module is not kept in it.
    if (kind == "G" || (kind.size() > 1 && kind.front() == 'F')) {
        if (first.empty()) return -1;
        table.addBankedLabel(std::string(first), linkedAddress);
        return 1;
    }
    // Function ends (XG, XF), static locals (L...) and whatever else the compiler adds.
    return 0;
}

// "DEF name 0x1234"; NoICE's other commands carry nothing for us.
int readNoiLine(std::string_view line, SymbolTable& table) {
    std::string_view rest = line;
    const std::string_view command = nextWord(rest);
    if (command != "DEF" && command != "def") {
        // Commands in this list count as understood and add nothing. A word outside it gives -1
        // and so ends up in the load message.
        static constexpr std::string_view kOthers[] = {"LOAD",    "FILE", "LINE", "FUNC", "SFILE",
                                                       "ENDFUNC", "SYM",  "load", "file"};
        return std::find(std::begin(kOthers), std::end(kOthers), command) != std::end(kOthers) ? 0
                                                                                               : -1;
    }
    const std::string_view name = nextWord(rest);
    const auto value = assemblerValue(nextWord(rest));
    if (name.empty() || !value || !trim(rest).empty()) return -1;
    // The name decides what is added: a label, a source line or nothing.
    return addLinkerName(name, *value, table);
}

// The linker map prints names in a column of this width and cuts longer ones.
constexpr std::size_t kMapNameWidth = 32;

// A map name as wide as its column may be cut ("G$check_player_shot_collision_ro"). Where a file
// read before (.cdb, .noi) gave the whole name at that address, the cut one adds nothing; a cut
// one that cannot be whole (a linker record missing its '$' fields, a function-static's record)
// is dropped rather than become a label no source has.
int addMapName(std::string_view name, std::uint32_t linkedAddress, SymbolTable& table) {
    if (name.size() < kMapNameWidth) return addLinkerName(name, linkedAddress, table);
    const auto address = static_cast<std::uint16_t>(linkedAddress & 0xFFFF);
    const std::size_t dollar = name.find('$');
    std::string_view cPart = name;
    if (dollar != std::string_view::npos) {
        cPart = name.substr(dollar + 1);
        cPart = cPart.substr(0, cPart.find('$'));
    } else if (name.front() == '_') {
        cPart = name.substr(1);
    }
    if (table.hasLabelExtending(name, address) ||
        (!cPart.empty() && table.hasLabelExtending(cPart, address)))
        return 0;
    if (dollar == std::string_view::npos) {
        // "Lmodule.function$static$..." cut before its first '$'.
        return name.find('.') == std::string_view::npos ? addLinkerName(name, linkedAddress, table)
                                                        : 0;
    }
    // Whole records have a '$' after the name (G, F) or after the line number (C, A).
    const std::string_view kind = name.substr(0, dollar);
    std::size_t needed = 2;
    if (kind == "C" || kind == "A") needed = 3;
    if (static_cast<std::size_t>(std::count(name.begin(), name.end(), '$')) < needed) return 0;
    return addLinkerName(name, linkedAddress, table);
}

// The linker map's symbol lines: "     00000100  _main     module". Headers, area lines and the
// rest of the listing are not symbols and are passed over.
int readMapLine(std::string_view line, SymbolTable& table) {
    std::string_view rest = line;
    const std::string_view valueWord = nextWord(rest);
    if (valueWord.size() != 8 && valueWord.size() != 4) return 0;
    const auto value = hexValue(valueWord);
    const std::string_view name = nextWord(rest);
    if (!value || name.empty()) return 0;
    nextWord(rest);  // the module
    if (!trim(rest).empty()) return 0;
    return addMapName(name, *value, table);
}

// "G$name$0_0$0" or "Fmodule$name$0_0$0": the C name and, for a file-static, its module.
bool cdbName(std::string_view text, std::string& name, std::string& module) {
    // Fills name and module only on success and leaves both as they were on failure.
    // "Fmain$count$0_0$0" gives module "main" and name "count"; a "G" scope clears the module.
    // Other scopes return false.
    const std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) return false;
    const std::string_view scope = text.substr(0, dollar);
    std::string_view rest = text.substr(dollar + 1);
    rest = rest.substr(0, rest.find('$'));
    if (rest.empty()) return false;
    if (scope == "G") {
        module.clear();
    } else if (scope.size() > 1 && scope.front() == 'F') {
        module = std::string(scope.substr(1));
    } else {
        return false;
    }
    name = std::string(rest);
    return true;
}

// "Lmodule.function$name$level_block$...": the function and the name of a local or argument.
bool cdbLocalName(std::string_view text, std::string& function, std::string& name,
                  std::string& module, int* level = nullptr, int* block = nullptr) {
    if (text.size() < 2 || text.front() != 'L') return false;
    text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::size_t dollar = text.find('$');
    if (dot == std::string_view::npos || dollar == std::string_view::npos || dot > dollar)
        return false;
    module = std::string(text.substr(0, dot));
    function = std::string(text.substr(dot + 1, dollar - dot - 1));
    std::string_view rest = text.substr(dollar + 1);
    const std::size_t end = rest.find('$');
    if (end == std::string_view::npos || end == 0 || function.empty()) return false;
    name = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    const std::size_t under = rest.find('_');
    if (under == std::string_view::npos) return false;
    const auto l = wholeNumber<int>(rest.substr(0, under), 10);
    const auto b = wholeNumber<int>(rest.substr(under + 1, rest.find('$') - under - 1), 10);
    if (!l || !b) return false;
    if (level) *level = *l;
    if (block) *block = *b;
    return true;
}

// "S:Lmain.f$n$1_0$6({1}SC:U),B,1,4" on the stack 4 bytes above the frame pointer,
// "...,R,0,0,[e,d]" in registers, "...,E,0,0" a static at the address a linker record gives.
int readCdbLocal(std::string_view record, std::size_t open, std::size_t close, SymbolTable& table) {
    CLocal local;
    if (!cdbLocalName(record.substr(0, open), local.function, local.name, local.module,
                      &local.level, &local.block))
        return -1;
    auto type = parseCdbType(record.substr(open, close - open + 1));
    if (!type) return -1;
    // Functions declared inside a function are code, not a value; "sloc" records at level 0 are
    // the compiler's own spill places, not the program's names.
    if (type->kind == CType::Kind::function) return 0;
    if (local.level == 0 && local.name.rfind("sloc", 0) == 0) return 0;
    local.type = std::move(*type);
    std::string_view after = record.substr(close + 1);
    if (after.size() < 2 || after[0] != ',') return -1;
    const char space = after[1];
    after.remove_prefix(2);
    std::vector<std::string_view> fields;
    while (!after.empty() && after[0] == ',') {
        after.remove_prefix(1);
        const std::size_t comma = after.find(',');
        fields.push_back(after.substr(0, comma));
        after.remove_prefix(comma == std::string_view::npos ? after.size() : comma);
        if (!fields.back().empty() && fields.back().front() == '[') {
            // The register list holds commas of its own: it runs to the closing bracket.
            const std::size_t bracket = record.find('[', close);
            const std::size_t shut = record.find(']', bracket);
            if (bracket == std::string_view::npos || shut == std::string_view::npos) return -1;
            fields.back() = record.substr(bracket, shut - bracket + 1);
            after = record.substr(shut + 1);
        }
    }
    if (space == 'B') {
        if (fields.size() < 2) return -1;
        const std::string_view digits = fields[1];
        const bool negative = !digits.empty() && digits.front() == '-';
        const auto magnitude = wholeNumber<std::int32_t>(digits.substr(negative ? 1 : 0), 10);
        if (!magnitude || *magnitude > 0x7FFF) return -1;
        local.place = CLocal::Place::stack;
        local.offset = negative ? -*magnitude : *magnitude;
    } else if (space == 'R') {
        local.place = CLocal::Place::registers;
        if (fields.size() >= 3 && fields[2].size() >= 2)
            local.registers = std::string(fields[2].substr(1, fields[2].size() - 2));
    } else {
        local.place = CLocal::Place::fixed;
    }
    table.cSymbols().addLocal(std::move(local));
    return 0;
}

// "S:G$total$0_0$0({2}SI:U),E,0,0": a variable with its type and address space; "S:L" records
// are a function's arguments, locals and statics.
int readCdbSymbol(std::string_view record, SymbolTable& table) {
    const std::size_t open = record.find('(');
    const std::size_t close = record.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return -1;
    if (record.front() == 'L') return readCdbLocal(record, open, close, table);
    CVariable variable;
    if (!cdbName(record.substr(0, open), variable.name, variable.module)) return -1;
    auto type = parseCdbType(record.substr(open, close - open + 1));
    if (!type) return -1;
    const std::string_view after = record.substr(close + 1);
    if (after.size() < 2 || after[0] != ',') return -1;
    variable.space = after[1];
    variable.type = std::move(*type);
    // Functions are code, not variables; their extent comes from the linker records.
    if (variable.type.kind != CType::Kind::function)
        table.cSymbols().addVariable(std::move(variable));
    return 0;
}

// "T:Fmain$point[({0}S:S$x$0_0$0({2}SI:S),Z,0,0)({2}S:S$y$0_0$0({2}SI:S),Z,0,0)]": a structure
// and its members with their offsets.
int readCdbStruct(std::string_view record, SymbolTable& table) {
    const std::size_t open = record.find('[');
    if (open == std::string_view::npos || record.back() != ']') return -1;
    std::string name, module;
    if (!cdbName(std::string(record.substr(0, open)) + "$", name, module)) return -1;
    CStruct structure;
    structure.name = name;
    // Drops the brackets at both ends: "G$p[xy]" has 7 characters and '[' at 3, which leaves 7 - 3
    // - 2 = 2. An empty list gives a structure without members.
    std::string_view members = record.substr(open + 1, record.size() - open - 2);
    while (!members.empty()) {
        // "({offset}S:S$name$level$block(type),Z,0,0)"
        if (members.size() < 4 || members.substr(0, 2) != "({") return -1;
        const std::size_t brace = members.find('}');
        if (brace == std::string_view::npos) return -1;
        std::uint32_t offset = 0;
        auto [end, error] = std::from_chars(members.data() + 2, members.data() + brace, offset);
        // The number must reach exactly to the brace, so "{}" and "{2x}" are both refused.
        if (error != std::errc() || end != members.data() + brace) return -1;
        std::string_view rest = members.substr(brace + 1);
        if (rest.substr(0, 4) != "S:S$") return -1;
        rest.remove_prefix(4);
        const std::size_t dollar = rest.find('$');
        const std::size_t typeOpen = rest.find('(');
        const std::size_t typeClose = rest.find(')', typeOpen);
        // The '$' that ends the member's name must come before the type; one found later would
        // make the name swallow part of the type.
        if (dollar == std::string_view::npos || typeOpen == std::string_view::npos ||
            typeClose == std::string_view::npos || dollar > typeOpen)
            return -1;
        auto type = parseCdbType(rest.substr(typeOpen, typeClose - typeOpen + 1));
        if (!type) return -1;
        structure.members.push_back(
            {std::string(rest.substr(0, dollar)), offset, std::move(*type)});
        // The type's own ')' is behind us, so the next one closes the member. After x in the
        // example above, members then starts at "({2}S:S$y".
        const std::size_t memberEnd = rest.find(')', typeClose + 1);
        if (memberEnd == std::string_view::npos) return -1;
        members = rest.substr(memberEnd + 1);
    }
    // Stored only once all members have been read, so a damaged record leaves no half-filled
    // structure behind.
    table.cSymbols().addStruct(std::move(structure));
    return 0;
}

// The compiler's debug records: the linker records ("L:") hold addresses, "S:" variables with
// their types, "T:" structures.
int readCdbLine(std::string_view line, SymbolTable& table) {
    if (line.size() < 2 || line[1] != ':' || !std::isupper(static_cast<unsigned char>(line[0])))
        return -1;
    if (line[0] == 'S') return readCdbSymbol(line.substr(2), table);
    if (line[0] == 'T') return readCdbStruct(line.substr(2), table);
    if (line[0] != 'L') return 0;
    const std::string_view record = line.substr(2);
    const std::size_t colon = record.rfind(':');
    if (colon == std::string_view::npos) return -1;
    const auto address = hexValue(record.substr(colon + 1));
    if (!address) return -1;
    const std::string_view name = record.substr(0, colon);
    // A function's first and last instruction, so the debugger knows where C code ends.
    std::string cName, module;
    if (name.size() > 1 && name.front() == 'X' && cdbName(name.substr(1), cName, module)) {
        table.cSymbols().addFunctionEnd(cName, *address);
        return 0;
    }
    if (cdbName(name, cName, module)) table.cSymbols().addFunctionStart(cName, *address);
    // A function's static has its place here, and is no label of its own.
    std::string function;
    if (cdbLocalName(name, function, cName, module)) {
        table.cSymbols().placeStatic(function, cName, *address);
        return 0;
    }
    return addLinkerName(name, *address, table);
}

// The whole file as text, or false and a message that says why not. Opened without blocking and
// checked on the open file, so a FIFO cannot hang the load and what is checked is what is read.
bool readWholeSymbolFile(const std::string& path, const std::string& fileName, std::string& text,
                         std::string& message) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        message = errno == ENOENT
                      ? "Unable to read " + fileName + "."
                      : "Unable to read " + fileName + ": " + std::strerror(errno) + ".";
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        message = "Unable to read " + fileName + ": " + std::strerror(errno) + ".";
    } else if (S_ISDIR(info.st_mode)) {
        message = fileName + " is a folder.";
    } else if (!S_ISREG(info.st_mode)) {
        message = fileName + " is not a regular file.";
    } else if (static_cast<std::uintmax_t>(info.st_size) > kMaxSymbolFileSize) {
        message =
            fileName + ": the file is over " + std::to_string(kMaxSymbolFileSize >> 20) + " MB.";
    }
    if (!message.empty()) {
        ::close(fd);
        return false;
    }
    // One byte past the limit tells a file that grew since the check.
    text.clear();
    char chunk[65536];
    while (text.size() <= kMaxSymbolFileSize) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            message = "Unable to read " + fileName + ": " + std::strerror(errno) + ".";
            break;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (message.empty() && text.size() > kMaxSymbolFileSize)
        message =
            fileName + ": the file is over " + std::to_string(kMaxSymbolFileSize >> 20) + " MB.";
    if (!message.empty()) text.clear();
    return message.empty();
}

}  // namespace

// Compares without regard to case, so "GAME.SYM" is wlaSym. The last dot of the whole path counts:
// "dir.d/file" yields "d/file", which matches nothing.
std::optional<SymbolFormat> symbolFormatFor(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "lbl") return SymbolFormat::labelFile;
    if (ext == "sym") return SymbolFormat::wlaSym;
    if (ext == "noi") return SymbolFormat::noi;
    if (ext == "map") return SymbolFormat::map;
    if (ext == "cdb") return SymbolFormat::cdb;
    return std::nullopt;
}

ReadCounts readSymbols(std::string_view text, SymbolFormat format, SymbolTable& table) {
    switch (format) {
        case SymbolFormat::labelFile:
            return eachLine(text, [&](std::string_view l) { return readLabelLine(l, table); });
        case SymbolFormat::wlaSym: {
            // SDCC's assembler writes NAME.sym too: its values are offsets in each module's
            // areas, not addresses, so nothing in it can be placed (the .noi and .map are the
            // linked names).
            if (trim(text).starts_with("ASxxxx Assembler")) return {};
            WlaReader reader(table);
            return eachLine(text, [&](std::string_view l) { return reader.line(l); });
        }
        case SymbolFormat::noi:
            return eachLine(text, [&](std::string_view l) { return readNoiLine(l, table); });
        case SymbolFormat::map:
            return eachLine(text, [&](std::string_view l) { return readMapLine(l, table); });
        case SymbolFormat::cdb:
            return eachLine(text, [&](std::string_view l) { return readCdbLine(l, table); });
    }
    return {};
}

SymbolLoad loadSymbolFile(const std::string& path, SymbolTable& table) {
    namespace fs = std::filesystem;
    SymbolLoad load;
    load.path = path;
    const std::string fileName = fs::path(path).filename().string();
    const auto format = symbolFormatFor(path);
    if (!format) {
        load.message = fileName + " is not a symbol file (.lbl, .sym, .noi, .map or .cdb).";
        return load;
    }
    std::string text;
    if (!readWholeSymbolFile(path, fileName, text, load.message)) return load;
    load.counts = readSymbols(text, *format, table);
    load.ok = true;
    if (load.counts.added == 0) {
        // Most formats pass over lines they do not know (a map file is mostly other text), so a
        // file of the wrong kind would otherwise load in silence.
        load.message = "Nothing understood in " + fileName + ".";
    } else if (load.counts.notUnderstood > 0) {
        load.message =
            std::to_string(load.counts.notUnderstood) +
            (load.counts.notUnderstood == 1 ? " line of " : " lines of ") + fileName +
            (load.counts.notUnderstood == 1 ? " was not understood" : " were not understood");
    }
    return load;
}

// Tries each extension in place of the image's own: "game.bin" leads to "game.cdb", "game.noi" and
// so on. Files that do not exist are passed over silently, so an empty result means none was
// found, while one that exists but cannot be read still gets an entry with its message.
std::vector<SymbolLoad> loadSymbolsBeside(const std::string& imagePath, SymbolTable& table) {
    namespace fs = std::filesystem;
    std::vector<SymbolLoad> loads;
    // The order has an effect: among labels of one address the table keeps reading order, so the
    // name from the earlier file is the one shown.
    static constexpr const char* kExtensions[] = {".cdb", ".noi", ".map", ".sym", ".lbl"};
    for (const char* extension : kExtensions) {
        fs::path candidate(imagePath);
        candidate.replace_extension(extension);
        std::error_code error;
        if (!fs::is_regular_file(candidate, error)) continue;
        loads.push_back(loadSymbolFile(candidate.string(), table));
    }
    return loads;
}

}  // namespace quarvo
