// Reader of the ISSBarueri family: the positional return file of a lot (record 1 the
// remittance, record 2 an issued NFS-e, record 3 a service item, record 4 a value; other
// lines skipped), the RPS file the writer makes (a record 2 typed "RPS" and its record 3
// retentions: read back as an RPS, every field the writer took from the invoice, the
// description's break text as line breaks) or an XML NFS-e of the family (the view
// page's "ConsultarNfeServPrestadoResposta", a "CompNfe" of the services-taken query).
//
// The return file is read by character positions on the text as decoded, before any XML
// normalisation; its dates are "YYYYMMDD" (a date or time that does not convert raises).
// A record 4 read before any record 3 sets only the invoice-level value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_ISSBarueri : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. vexa::Exception "Arquivo XML não carregado." for an
  // empty text, "Arquivo XML vazio." for XML without a root element.
  bool LerXml() override;
  // True for the family's XML NFS-e forms.
  static bool IsXML(std::string_view ATexto);
  // Always an NFS-e.
  bool TipodeXMLLeitura(const std::string& aArquivo) override;
  // A positional file cut into its invoices: each record 2 with the lines after it up to
  // the next record 2 (its record 3 retentions or items, its record 4 values), each
  // preceded by the lines before the first record 2 (the record 1 header), so every
  // invoice reads its remittance. Empty for a file without record 2; an XML form whole.
  std::vector<std::string> NotasDoTexto(const std::string& ATexto) const override;

  // "S" stRetencao, else stNormal; "C" snCancelado, else snNormal (return record 2).
  static TnfseSituacaoTributaria StrToSituacaoTributaria(std::string_view s);
  static TStatusNFSe StrToStatusNFSe(std::string_view s);

  // Characters APos (1-based) to APos + ALargura - 1 of a decoded line, trimmed.
  static std::string Campo(const std::u32string& ALinha, int APos, int ALargura);
  // A "YYYYMMDD" text as a date (EConvertError when it is none).
  static TDateTime DataAAAAMMDD(std::string_view ATexto);

private:
  void LerArquivo();
  void LerRegistroTipo2(const std::u32string& ALinha);
  void LerRegistroTipo3(const std::u32string& ALinha);
  void LerRegistroTipo4(const std::u32string& ALinha);
  // The records of the RPS file the writer makes.
  void LerRegistroTipo2Rps(const std::u32string& ALinha);
  void LerRegistroTipo3Rps(const std::u32string& ALinha);
  void LerXmlNfse(const TVexaXmlNode* ANode);

  std::string FQuebra;
};

}  // namespace vexa
