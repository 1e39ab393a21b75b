// Writer of the Equiplano family: one invoice as the "rps" document of the family's own
// layout, in the message namespace (the provider's XmlRps namespace, default, no
// prefix): RPS identification, taxation, the taker (only with both document and
// name), "listaServicos" (one "servico" from the invoice totals for none or one service
// item, one per item for more), the totals, "retencoes" and the optional discount and
// tax text. Decimals use the point; values outside their sizes are written whole with an
// alert. InfID.ID is the digits of the RPS number followed by its series.
//
// A service code is sent split into item and sub-item (DividirCodigoServico); a code
// that cannot be split is written as item and sub-item 0 with an alert (the provider
// refuses to send such an RPS).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Equiplano : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "rps" document into Document(); true. Raises EVexaNFSeException without
  // an invoice or a provider.
  bool GerarXml() override;

  // The item and sub-item of a service code: its digits read as a number v; above 999
  // the first two digits and the next two, else the first digit and the next two
  // ("14.01" gives 14 and 1, "7.09" 7 and 9, "107" 1 and 7). False (0 and 0) when v is
  // below 10, an empty or digitless code included.
  static bool DividirCodigoServico(std::string_view Codigo, int& Item, int& SubItem);
  // The code of each "servico" the writer builds for the invoice, in order: the service's
  // for none or one item; else each item's CodServ, else its ItemListaServico (so that a
  // list read back is written with its own codes), else the service's.
  static std::vector<std::string> CodigosServico(const TNFSe& ANFSe);

private:
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarDocumento();
  std::unique_ptr<TVexaXmlNode> GerarListaServicos();
  // Indice -1: from the invoice totals; else from that service item.
  std::unique_ptr<TVexaXmlNode> GerarServico(int Indice, const std::string& Codigo);
  std::unique_ptr<TVexaXmlNode> GerarDeducao();
  std::unique_ptr<TVexaXmlNode> GerarRetencoes();
};

}  // namespace vexa
