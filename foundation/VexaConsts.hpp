// Constants shared across the library.
#pragma once

namespace vexa {

// The XML declaration the library writes in front of UTF-8 documents.
inline constexpr const char* CUTF8DeclaracaoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace vexa
