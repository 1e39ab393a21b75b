// Reader of the ISSCambe family. A text that contains "DadosNFSe" is an NFS-e: the
// mirror "ListaDadosNFSeInfo/DadosNFSe/EspelhoXML/NFSe" (the first of each) is read
// group by group; a missing group is skipped. The path starts at the root whatever
// step of it the root is: the service's answer (as an NFS-e file keeps it), its list,
// or one DadosNFSe (each an invoice of a whole document loaded). Any other text is an RPS and leaves the
// invoice as it is. The provider's line-break text (";") becomes CR LF in the
// description and the other information. The reader keeps what the document states:
// the UF of an address stays as written; a municipality code the catalogue does not
// know is kept, with an empty town name and an alert.
#pragma once

#include <string_view>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;

class TNFSeR_ISSCambe : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;
  // Every DadosNFSe of a document is one NFS-e.
  void Configuracao() override;

  // The first day of the competence month: the year text followed by the month as two
  // digits ("00" when absent or not a number); 0 when that is no date.
  static TDateTime LerCompetencia(const std::string& AAno, const std::string& AMes);

private:
  void LerNFSe(const TVexaXmlNode* ANode);
  void LerIdentificacaoNFSe(const TVexaXmlNode* ANode);
  void LerSubstituicaoNFSe(const TVexaXmlNode* ANode);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerDadosTomador(const TVexaXmlNode* ANode);
  void LerDemaisDados(const TVexaXmlNode* ANode);
  // Name and UF of the address's municipality code (read from AElemento): the name
  // from the catalogue, the UF from it only when the document states none.
  void LerMunicipio(std::string_view AElemento, TEndereco& AEndereco);
};

}  // namespace vexa
