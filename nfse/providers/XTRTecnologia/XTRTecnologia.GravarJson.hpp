// RPS writer of the XTRTecnologia layout: one flat JSON object with snake-case keys, every
// key always written in the layout's order (empty texts and zeros included), carrying the
// issuer's user name ("userid") and access key ("token") inside the document; the text is
// left as the only line of ConteudoTxt and the XML document stays empty. No alert is
// recorded and no value is converted but those below.
//
// - "token": the access key; in homologation the municipality's test token (the
//   catalogue's Params key "TokenHomologacao") when the catalogue gives one.
// - "data_emissao": the emission date in the library's fixed profile
//   ("31/12/2024 14:05:09"; the date alone at midnight), never the machine's locale.
// - "cod_issqn": the digits of the service-list code ("1.01" goes as "101").
// - "modalidade": the provider's code of the RPS taxation kind.
// - "nrrps" and "tcep": JSON integers; an RPS number that is not a whole number gives 0,
//   the postal code goes as its digits (0 without any).
// - "valor_desc" and "valor_desci": the conditional and the unconditional discount.
// - "itens": one object per service item, numbered from 1 in "item".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaJSONArray;
class TVexaJSONObject;

class TNFSeW_XTRTecnologia : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  void Configuracao() override;
  // The object of GerarDadosNota in ConteudoTxt (one line); true. EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;

  std::unique_ptr<TVexaJSONObject> GerarDadosNota();
  std::unique_ptr<TVexaJSONArray> GerarItens();

  // The value of a text holding a whole decimal number (blanks around it allowed);
  // nothing for any other text ("", "12A", "1.5", "$12", a number too large).
  static std::optional<int64_t> Inteiro(std::string_view ATexto);

private:
  // The "token" of the document (see above).
  std::string Token() const;
};

}  // namespace vexa
