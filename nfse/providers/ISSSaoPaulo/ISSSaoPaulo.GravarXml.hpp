// RPS writer of the ISSSaoPaulo layout: one flat "RPS" element in the namespace of the
// provider's lot message, its 35 rows always in the same order. "Assinatura" is the
// invoice's TNFSe.Assinatura, which the provider fills before writing.
//
// Amounts go with '.' and whole values without decimals (1000, 1000.50); the rate goes
// as a fraction ("0.05" for 5 %, "0" without a rate). The taker's and the
// intermediary's document is "CPF" (11 digits) or "CNPJ" (14), zero-filled. Optional
// elements are left out when empty (amounts when zero); "ValorDeducoes" is always
// written. "MunicipioPrestacao" goes only with a taxation outside the municipality's
// own (anything but ttTribnoMun, ttTribnoMunIsento, ttTribnoMunImune). Line breaks of
// the description go out as the provider's line-break text "|". Lengths and missing
// values become alerts, never errors.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_ISSSaoPaulo : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "RPS" document into Document() and sets NFSe->InfID.ID to the RPS
  // number; always true. Raises EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

  // ---- Codes of the layout ('' for a value outside the table); the reader and the
  // provider use them too.
  // "RPS" trRPS, "RPS-M" trNFConjugada, "RPS-C" trCupom.
  static std::string TipoRPSToStr(TTipoRPS t);
  static TTipoRPS StrToTipoRPS(bool& ok, std::string_view s);
  // "N" srNormal, "C" srCancelado.
  static std::string StatusRPSToStr(TStatusRPS t);
  // "true" stRetencao, "false" stNormal.
  static std::string ISSRetidoToStr(TnfseSituacaoTributaria t);
  // The rate as a fraction: Aliquota / 100 formatted "0.00##" with '.', "0" when the
  // rate is not above 0 (5 gives "0.05", 2.5 "0.025", 2.125 "0.0213").
  static std::string AliquotaServicos(double Aliquota);

protected:
  std::unique_ptr<TVexaXmlNode> GerarChaveRPS();
  // nullptr when the taker's document has no digits.
  std::unique_ptr<TVexaXmlNode> GerarCPFCNPJTomador();
  std::unique_ptr<TVexaXmlNode> GerarCPFCNPJIntermediario();
  std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador();

private:
  // "CPFCNPJ..." holding "CPF" or "CNPJ" of the document's digits; nullptr without digits.
  std::unique_ptr<TVexaXmlNode> GerarDocumento(const char* ATag, const std::string& ADocumento);
  // The description with its line breaks as the provider's line-break text.
  std::string ComQuebraDoProvedor(const std::string& Texto);
};

}  // namespace vexa
