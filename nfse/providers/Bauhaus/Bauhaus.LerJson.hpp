// Reader of the Bauhaus layout: an issued invoice ("DadosNfse", the service's query
// answer) or an RPS ("DadosNota", the document of TNFSeW_Bauhaus) into one TNFSe.
//
// The kind comes from the text: one holding "DadosNfse" anywhere is an NFS-e. Absent or
// null members read as the empty value of their kind; a group whose object is absent
// leaves its fields as they were. A member that should be an object or an array and is
// something else raises the JSON layer's type error. The service items of the document
// are appended to the invoice's.
//
// Texts are read as they are (accents kept; a text that is not UTF-8 is read as
// Windows-1252), so a document written, read and written again is the same. A taker of
// kind "E" (abroad) is read back as such, its document digits kept as they are.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaJSONObject;
struct TEndereco;
struct TContato;

class TNFSeR_Bauhaus : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo (left unchanged) into NFSe; sets tpXML of the reader and of the
  // invoice. False, with nothing read, when the document object of the kind is missing.
  // An empty text raises vexa::Exception "Arquivo Json não carregado."; a text that is
  // not a JSON object raises the JSON layer's exception.
  bool LerXml() override;

  // ---- The two documents, each given its document object
  void LerJsonNfse(TVexaJSONObject& ADados);
  void LerJsonRps(TVexaJSONObject& ADados);
  // ---- Groups, each given the document object
  // The note's own members (the rows of an NFS-e when ANFSe, else of an RPS).
  void LerNota(TVexaJSONObject& ADados, bool ANFSe);
  // Only with a "Cancelamento" object: Situacao from "SituacaoNfse"; -8 is a normal and
  // -2 a cancelled note (with the document's "Motivo").
  void LerSituacaoNfse(TVexaJSONObject& ADados);
  void LerIdentificacaoPrestador(TVexaJSONObject& ADados);
  void LerPrestador(TVexaJSONObject& ADados);
  void LerTomador(TVexaJSONObject& ADados);
  void LerRps(TVexaJSONObject& ADados);
  void LerServicos(TVexaJSONObject& ADados);
  // An address or contact object (nullptr: nothing is read).
  void LerEndereco(TVexaJSONObject* AEndereco, TEndereco& Endereco);
  void LerContato(TVexaJSONObject* AContato, TContato& Contato);

private:
  // The Valores group, with the amounts derived from it.
  void LerValores(TVexaJSONObject& ADados);
};

}  // namespace vexa
