// Writers of the SigISS family's RPS: one "GerarNota" document (default namespace: the
// provider's RPS namespace) holding one "DescricaoRps" of simple elements. Version 1.00
// and 1.01 write the first layout (Simples Nacional rate, CRC of the accountant, the RPS
// block or, for a conjugated note, the service date); version 1.03 the second (ordinary
// rate, the user's CPF, federal retentions optional, the RPS block always). Amounts are
// written with a decimal comma and no thousands separator.
//
// Writing sets NFSe->InfID.ID to the last 15 characters of fifteen zeros followed by the
// digits of the RPS number and its series. Problems become alerts; nothing is refused.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_SigISS : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. Raises EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;

  // "000000000000000" + digits of ANumero + ASerie, its last 15 characters.
  static std::string IdentificadorRps(const std::string& ANumero, const std::string& ASerie);

protected:
  // The "DescricaoRps" element of the layout.
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS();
  // The description and the taker's fields (both tables; the trade name in the first).
  void GerarTomador(TVexaXmlNode* n, bool ComFantasia);
  // rps_num .. rps_ano.
  void GerarBlocoRps(TVexaXmlNode* n);
};

class TNFSeW_SigISS101 : public TNFSeW_SigISS {
public:
  using TNFSeW_SigISS::TNFSeW_SigISS;
};

class TNFSeW_SigISS103 : public TNFSeW_SigISS {
public:
  using TNFSeW_SigISS::TNFSeW_SigISS;

protected:
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS() override;
};

}  // namespace vexa
