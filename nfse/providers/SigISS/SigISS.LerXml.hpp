// Reader of the SigISS family. Three kinds of text, told apart by the parsed root
// element: "GerarNota" is an RPS in the writers' layouts (every field they write is read
// back, so writing what was read gives the same document; the older names of the
// amounts, "valor_inss", ..., are read as well); a root named "EspelhoNfse", or one with
// an "Nfse" child, is the mirror of version 1.03; anything else is the flat note of
// versions 1.00/1.01 (the root's "DadosNota" child, else the root itself).
//
// Amounts of the answers are read in the library's fixed profile (either decimal mark);
// dates that do not form a date read as the zero date.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_SigISS : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "GerarNota", the mirror "EspelhoNfse" and the NFS-e "DadosNota".
  void Configuracao() override;

  // The date of a "yyyy-mm-dd" or "dd/mm/yyyy" prefix of ATexto; 0 otherwise.
  static TDateTime DataDoTexto(const std::string& ATexto);
  // The date of day, month and year texts; 0 when they form no date.
  static TDateTime DataDasPartes(const std::string& ADia, const std::string& AMes, const std::string& AAno);

private:
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlEspelho(const TVexaXmlNode* ANode);
  // The name (and, when still empty, the UF) of the municipality of ACodigo into AEnd.
  template <class E>
  void NomeMunicipio(const std::string& ACodigo, E& AEnd);
};

class TNFSeR_SigISS101 : public TNFSeR_SigISS {
public:
  using TNFSeR_SigISS::TNFSeR_SigISS;
};

class TNFSeR_SigISS103 : public TNFSeR_SigISS {
public:
  using TNFSeR_SigISS::TNFSeR_SigISS;
};

}  // namespace vexa
