// Reader of the Giap family's own document ("notaFiscal", Giap.GravarXml.hpp): the RPS
// sent and the NFS-e kept after the answer. A text that names "notaFiscal" anywhere is
// an NFS-e, any other an RPS; both are read alike, the groups looked up among the
// root's children (a missing group leaves its fields as they are).
//
// Besides the elements, the reading derives: the competence and the RPS date from
// "dataEmissao"; the federal retentions' sum; ValorIss = ValorServicos x Aliquota / 100;
// ValorLiquidoNfse (and BaseCalculo) = ValorServicos minus deductions, discounts and
// the withheld ISS; ValorTotalNotaFiscal = ValorServicos minus discounts. The
// provider's line-break text in "obs" and "descricao" comes back as CR LF, and the
// countries of both addresses are read, so a document written, read and written again
// is the same document.
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaXmlNode;

class TNFSeR_Giap : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Raises vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo
  // xml vazio." for a document without root; a text that is not XML raises from the
  // XML layer.
  bool LerXml() override;

private:
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerDadosServico(const TVexaXmlNode* ANode);
  void LerDadosTomador(const TVexaXmlNode* ANode);
  void LerDetalheServico(const TVexaXmlNode* ANode);
  void LerItem(const TVexaXmlNode* ANode);
};

// Layout 1.01 reads the ABRASF version 1 RPS and NFS-e as the version 1 reader does.
class TNFSeR_Giap101 : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
};

}  // namespace vexa
