// RPS writer of the WebFisco family (and of the families that speak its layout on
// their own hosts).
//
// One invoice becomes "EnvNfe", the flat parameter list of the service's rpc-style
// emission: about two hundred elements in a fixed order, every one written even when
// empty. An element with a value carries xsi:type="xsd:string" (decimals and dates
// too); an empty one is written bare and records the alert "Nenhum valor informado".
// The root declares the xsi and xsd namespaces itself, so the document is well-formed
// on its own (saved as the RPS file, or carried in the SOAP body).
//
// Fixed slots: six instalments (f1n/f1d/f1v .. f6n/f6d/f6v, entries 1 to 6 of
// CondicaoPagamento.Parcelas), three service items (item/aliq/val 1 to 3, the first
// three of Servico.ItemServico; the others are not written), the empty slots 4 to 8,
// eight service-list slots (only slot 1 filled, for a Simples Nacional issuer), five
// rows of four empty elements and six more empty instalments (f7 .. f12).
//
// The login ("usuario", "pass") is written in production only; "prf" is the
// municipality's CNPJ (Geral.CNPJPrefeitura) as 99.999.999/9999-99, "usr" and "cnpj"
// the issuer's and the taker's CPF/CNPJ in their printed forms. "loc" is "0000" when
// the issuer's municipality is the municipality where the tax is due, else the service
// municipality. "txt" is the description of the first service item; an invoice
// without service items gets an empty "txt" (and its alert), never an exception.
// Values longer than their maximum are written whole with an alert.
#pragma once

#include <memory>
#include <string_view>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

// The XML Schema instance and XML Schema namespaces, bound to "xsi" and "xsd" on
// EnvNfe and on the envelope of every call.
inline constexpr const char* CNameSpaceXsiWebFisco = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* CNameSpaceXsdWebFisco = "http://www.w3.org/2001/XMLSchema";

class TNFSeW_WebFisco : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds "EnvNfe" into Document(); true. Raises EVexaNFSeException without an
  // invoice or a provider.
  bool GerarXml() override;

protected:
  // One element of EnvNfe: identifier "#", minimum length 1, written even when empty,
  // the type attribute when it has a value.
  std::unique_ptr<TVexaXmlNode> Campo(TVexaTipoCampo ATipo, std::string_view ATag, int16_t AMax,
                                      const TVexaVariant& AValor);
};

}  // namespace vexa
