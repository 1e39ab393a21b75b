#!/usr/bin/env python3
"""Build-time step of the resources layer.

  EmbedResource.py file <input> <output.cpp> <symbol>
      writes one source file holding the bytes of <input> as a constant array;
  EmbedResource.py index <output.cpp> <name>=<symbol> ...
      writes the table that the lookup by name walks.
"""
import sys


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="ascii") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def embed_file(src, out, symbol):
    with open(src, "rb") as f:
        data = f.read()
    lines = [
        "// Generated at build time from " + src.replace("\\", "/").rsplit("/", 1)[-1] + "; do not edit.",
        "#include <cstddef>",
        "namespace vexa::resources_data {",
        "extern const char " + symbol + "[];",
        "extern const std::size_t " + symbol + "_size;",
        "const char " + symbol + "[] =",
    ]
    # String literals compile far faster than initialiser lists of numbers; every byte
    # is written as an octal escape so that no escape runs into the next character.
    step = 64
    if not data:
        lines.append('  ""')
    for i in range(0, len(data), step):
        chunk = data[i:i + step]
        lines.append('  "' + "".join("\\%o" % b for b in chunk) + '"')
    lines[-1] += ";"
    lines.append("const std::size_t " + symbol + "_size = " + str(len(data)) + ";")
    lines.append("}  // namespace vexa::resources_data")
    write_if_changed(out, "\n".join(lines) + "\n")


def write_index(out, pairs):
    lines = [
        "// Generated at configure time from the files of resources/data; do not edit.",
        "#include <cstddef>",
        '#include "VexaResources.hpp"',
        "namespace vexa::resources_data {",
    ]
    for _, symbol in pairs:
        lines.append("extern const char " + symbol + "[];")
        lines.append("extern const std::size_t " + symbol + "_size;")
    lines.append("}  // namespace vexa::resources_data")
    lines.append("namespace vexa::detail {")
    lines.append("const TResourceEntry kResourceTable[] = {")
    for name, symbol in pairs:
        lines.append('  {"' + name + '", vexa::resources_data::' + symbol + ", &vexa::resources_data::" + symbol + "_size},")
    lines.append("  {nullptr, nullptr, nullptr},")
    lines.append("};")
    lines.append("}  // namespace vexa::detail")
    write_if_changed(out, "\n".join(lines) + "\n")


def main(argv):
    if len(argv) == 5 and argv[1] == "file":
        embed_file(argv[2], argv[3], argv[4])
    elif len(argv) >= 3 and argv[1] == "index":
        write_index(argv[2], [a.split("=", 1) for a in argv[3:]])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
