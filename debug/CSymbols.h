// C variables, their types and the extent of C functions, from the compiler's debug records
// (SDCC .cdb "S:", "T:" and function-end "L:" records), so a debugger can show a global with its
// type and tell code with C lines from code without.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo {

struct CType {
    enum class Kind : std::uint8_t { integer, floating, pointer, array, structure, function, none };
    Kind kind = Kind::none;
    std::uint32_t size = 0;  // bytes, as the compiler gives it
    bool isSigned = false;
    std::uint32_t count = 0;             // array elements
    std::shared_ptr<const CType> inner;  // what a pointer points at, an array's element
    std::string structName;              // structure: its tag
    std::string text;                    // for people: "unsigned int", "char *", "int [4]"
};

struct CMember {
    std::string name;
    std::uint32_t offset = 0;
    CType type;
};

struct CStruct {
    std::string name;
    std::vector<CMember> members;
};

struct CVariable {
    std::string name;    // as written in C ("total")
    std::string module;  // the module of a file-static; empty for a global
    CType type;
    char space = 'E';  // the compiler's address space: 'E' data, 'I' an I/O port, 'C' code...
};

// A function's argument, local or static ("S:L" records): where it lives in each activation.
struct CLocal {
    enum class Place : std::uint8_t { stack, registers, fixed };
    std::string function;  // the C function it belongs to
    std::string name;
    CType type;
    int level = 0, block = 0;  // the compiler's block nesting: 1 is the function's body
    Place place = Place::registers;
    std::int32_t offset = 0;  // stack: bytes from the frame pointer (arguments above, locals below)
    std::string registers;    // registers: as the compiler lists them, low byte first ("e,d")
    std::string module;       // fixed (a static): its module, for the linker's address record
    std::uint32_t address = 0;
    bool hasAddress = false;  // fixed: whether the linker gave its place
};

// A C function's code: from its first instruction up to its end record.
struct CFunction {
    std::string name;
    std::uint16_t start = 0, end = 0;
    std::int16_t bank = -1;
};

// Parses a type chain as the .cdb writes it: "({2}DG,SC:U)". std::nullopt when it makes no sense.
std::optional<CType> parseCdbType(std::string_view chain);

// Formats `size` bytes (little-endian, as the processor keeps them) as the type's value: "42",
// "65 'A'", "0xC010", "-3". Structures and arrays are summarised ("{...}", "[4]").
std::string formatCValue(const CType& type, const std::uint8_t* bytes, std::size_t size);

class CSymbols {
  public:
    void addVariable(CVariable variable);
    void addStruct(CStruct structure);
    void addFunctionStart(std::string_view name, std::uint32_t linkedAddress);
    void addFunctionEnd(std::string_view name, std::uint32_t linkedAddress);
    void addLocal(CLocal local);
    // The linker's address of a function's static ("L:Lmodule.function$name$...").
    void placeStatic(std::string_view function, std::string_view name, std::uint32_t linkedAddress);
    void clear();

    // A function's arguments and locals in the order the compiler gave them.
    std::vector<const CLocal*> localsOf(std::string_view function) const;
    // One of them by name; the innermost block's when several share it.
    const CLocal* local(std::string_view function, std::string_view name) const;

    const std::vector<CVariable>& variables() const { return variables_; }
    // A global (or, failing that, a file-static) by its C name.
    const CVariable* variable(std::string_view name) const;
    const CStruct* structure(std::string_view name) const;
    const std::vector<CFunction>& functions() const { return functions_; }
    // A structure's size from its members (SDCC lays them out without padding); 0 when unknown.
    std::uint32_t structSize(std::string_view name) const;

  private:
    void fillStructSizes(CType& type) const;

    std::vector<CVariable> variables_;
    std::vector<CStruct> structs_;
    std::vector<CFunction> functions_;
    std::vector<CLocal> locals_;
    std::vector<std::pair<std::string, std::uint32_t>> starts_;  // functions without an end yet
};

}  // namespace quarvo
