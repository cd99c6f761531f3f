#pragma once
// Cheap capture of the current call stack and a later, slower translation into text.

#include <string>
#include <vector>

namespace kolvaro {

// Return addresses of the calling thread, innermost first, leaving out `skip` frames besides
// this function itself.
std::vector<void*> capture_stack(int skip = 0);

// One readable line per frame, innermost first: the demangled function where the symbol table
// has it, the module, and the address.
std::vector<std::string> describe_stack(const std::vector<void*>& frames);

// The readable name of a type as `typeid(...).name()` spells it.
std::string demangle(const char* mangled);

}  // namespace kolvaro
