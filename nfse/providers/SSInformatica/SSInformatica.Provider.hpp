// The SSInformatica family: ABRASF version 2.03 over the standard SOAP 1.1 wrapper
// ("nfse:<Operation>Request" holding header and message escaped), every request
// authenticated by a WS-Security user name token built for it: the issuer's portal user
// (required), the password the Base64 of the issuer's CNPJ as configured (required), a
// random nonce, the creation time with the state's offset and the token identifier
// "UsernameToken-" + Base64(SHA-1(nonce + creation time + password)). Only the RPS is
// signed. Built for layout version 2.03.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "SSInformatica.GravarXml.hpp"
#include "SSInformatica.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

namespace platform {
class IVexaClock;
}

// A number drawn in [0, 99999999).
using TSorteioNonce = std::function<std::uint32_t()>;
// A number in [0, 99999999) from the system's cryptographic random source (OpenSSL),
// without bias.
std::uint32_t SortearNonceSeguro();

// The WS-Security header of the family for these values: the nonce is the Base64 of
// the decimal text of ANonce, the password the Base64 of ACNPJ, ACriacao the creation
// time as sent ("2024-03-15T10:31:00-03:00"); the user escaped as XML text.
std::string CabecalhoWSSecuritySSInformatica(const std::string& AUsuario, const std::string& ACNPJ,
                                              std::uint32_t ANonce, const std::string& ACriacao);

class TVexaNFSeXWebserviceSSInformatica203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The clock of the creation time (nullptr: the machine's) and the nonce's draw
  // (empty: SortearNonceSeguro).
  platform::IVexaClock* Relogio = nullptr;
  TSorteioNonce Sorteio;

  // A new security header for each request (GetDadosUsuario).
  std::string GetCabecalhoSoap() override;
  std::string GetDadosUsuario() override;
};

class TVexaNFSeProviderSSInformatica203
    : public TVexaNFSeProviderFamilia<TNFSeW_SSInformatica203, TNFSeR_SSInformatica203,
                                      TVexaNFSeXWebserviceSSInformatica203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // Handed to every client the provider creates.
  platform::IVexaClock* Relogio = nullptr;
  TSorteioNonce Sorteio;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
