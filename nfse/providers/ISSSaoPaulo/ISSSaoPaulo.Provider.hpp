// The ISSSaoPaulo family: one municipality with a layout of its own (the flat "RPS"
// element of ISSSaoPaulo.GravarXml, the "NFe" answers of ISSSaoPaulo.LerXml).
//
// Besides the XML signature of its requests the service asks for two signatures of its
// own, both RSA-SHA1 with the company's certificate (TDFeSSL::CalcHash, SHA-1, Base64,
// signing on) over the Windows-1252 bytes of a fixed-width text:
// - each RPS carries in "Assinatura" the signature of an 86-character summary of the RPS
//   (102 with an intermediary), built from the same fields the RPS carries so the
//   service can recompute it (TextoAssinaturaRps);
// - each cancellation carries in "AssinaturaCancelamento" the signature of the
//   20-character text of the issuer's registration and the invoice number
//   (TextoAssinaturaCancelamento).
// A component that does not fit its width, or a code the layout has no character for,
// is an error of the operation naming the field (X801), never a silently shortened text
// whose signature the service would reject.
//
// The operations and the web-service client of the family come on top of this unit; the
// provider is not yet offered by the factory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"

namespace vexa {

class TNotaFiscal;

class TVexaNFSeProviderISSSaoPaulo : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The base defaults, then: no identifying attribute, line break "|", the additional
  // signature on, and the catalogue's namespace of the environment (NameSpace) as every
  // message's namespace (none when the catalogue has none).
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's web-service client is not part of this unit yet: after the address
  // check (ExigirURL) every operation raises "Serviço <operação> não implementado para
  // este provedor.".
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // ---- Signatures of the layout
  // The summary signed for an RPS, from the values its RPS carries: the provider's
  // municipal registration (trimmed, 8, zero-filled), the series (trimmed, 5,
  // blank-filled), the RPS number (trimmed, 12, zero-filled), DataEmissao "yyyymmdd",
  // the taxation character (TipoTributacaoRPSToStr), the status character of StatusRps
  // ("N" srNormal, "C" srCancelado), the ISS-withheld character ("S" stRetencao, "N"
  // stNormal), the services and the deductions in cents (15 digits each), the service
  // code's digits (5), the taker's document and, for an intermediary with a document,
  // its document and ISS-withheld character. A document is its indicator as the RPS
  // writes it ("1" CPF: up to 11 digits; "2" CNPJ: more; "3" none) and its digits in 14.
  // Raises EVexaNFSeException naming the field when a component does not fit its width,
  // an amount is negative or a code has no character.
  std::string TextoAssinaturaRps(const TNFSe& ANFSe);
  // The 20 characters of a cancellation: the digits of the issuer's registration (8)
  // and of the NFS-e number (12), zero-filled. Raises EVexaNFSeException naming the
  // field when either has more digits than its width.
  static std::string TextoAssinaturaCancelamento(std::string_view InscMun, std::string_view NumeroNFSe);

  // The invoice's TNFSe.Assinatura := the Base64 RSA-SHA1 signature of its summary;
  // true. A summary that cannot be built records X801 "Erro ao Assinar: " + the field
  // in Response, leaves Assinatura as it was and gives false. Without a usable
  // certificate the security facade's exception leaves the call.
  bool AssinaturaAdicional(TNotaFiscal& Nota, TNFSeWebserviceResponse& Response);
  // The Base64 RSA-SHA1 signature of the cancellation text of ANumeroNFSe with the
  // issuer's InscMun of the component's configuration; '' after recording X801 in
  // Response when the text cannot be built. Certificate errors raise as above.
  std::string AssinaturaCancelamento(const std::string& ANumeroNFSe, TNFSeWebserviceResponse& Response);

  // The signature of a text: its Windows-1252 bytes signed RSA-SHA1, Base64.
  std::string AssinarTexto(const std::string& ATexto);
};

}  // namespace vexa
