// Writer of the Simple family's layout: one RPS as a flat "Nota" document whose element
// names carry a type prefix, the taker in "tTomador", the service items in "tItens" and
// the other information in up to ten "sObservacao<N>" of 100 characters (one empty
// element when there is none). Text beyond the tenth piece is not sent: the writer
// records an alert naming the cut.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Simple : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarTItens();
};

}  // namespace vexa
