// Raw-data resources compiled into the program: the files of resources/data, each
// looked up by its file name without the extension ("VexaNFSeXServicos").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The bytes of the resource Name, exactly as its file holds them; an empty view when
// there is no such resource. Names are compared without regard to letter case. The
// view stays valid for the life of the program.
std::string_view FindResource(std::string_view Name);

// Whether a resource of that name exists (it may still be empty).
bool ResourceExists(std::string_view Name);

// Names of every embedded resource, in the order of their file names.
std::vector<std::string> ResourceNames();

namespace detail {
// One row of the generated table; the table ends with a row of null pointers.
struct TResourceEntry {
  const char* Name;
  const char* Data;
  const std::size_t* Size;
};
extern const TResourceEntry kResourceTable[];
}  // namespace detail

}  // namespace vexa
