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
// kind "E" (abroad) is read back as such, its document digits kept as they are; any
// other taker is a person or a company as its CPF or CNPJ states it, its number kept
// (LerDocumentoTomadorJson).
//
// LerIni reads the INI form of TNFSeW_Bauhaus::GerarIni back.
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

  // Reads Arquivo as INI text (or the file ArquivoIni) into NFSe: the NFS-e form when
  // "TipoXML" of IdentificacaoNFSe is "NFSE" (exactly), else the RPS form; sets tpXML of
  // the reader and of the invoice; true. The invoice is not cleared: an absent section
  // leaves its fields, a missing key gives its default (Tipo "1", the RPS numbers and
  // NaturezaOperacao "0"). Every key the writer puts in a form is read back in it; the
  // NFS-e form also reads the provider's data (DadosPrestador), the cancellation reason
  // and the keys an issued NFS-e carries. The break text ";" comes back as CR LF. With a
  // Valores section the federal withholdings, the net and the total amounts are derived.
  // Loading errors raise (TNFSeRClass::CarregarIni).
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;

  // ---- INI sections (each reads only when its section exists)
  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec);
  void LerINIInformacoesCancelamento(const TMemIniFile& AINIRec);
  void LerINIDadosPrestador(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIDadosValores(const TMemIniFile& AINIRec);

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;

private:
  // The Valores group, with the amounts derived from it.
  void LerValores(TVexaJSONObject& ADados);
};

}  // namespace vexa
