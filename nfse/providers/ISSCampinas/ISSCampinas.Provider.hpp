// Providers of the ISSCampinas family.
//
// Own layout, version 1.00 (TVexaNFSeProviderISSCampinas): the DSF layout of the ISSDSF
// family ("ReqEnvioLoteRPS" and the five other requests in "lot:<operation>/mensagemXml",
// CDATA split at "]]>", every value escaped), with its own writer and reader and these
// differences from ISSDSF:
// - the text signed into TNFSe.Assinatura takes the RPS taxation kind
//   (TipoTributacaoRPSToStr) and the taker's digits after the indicator "1" (CPF), "2"
//   (CNPJ) or "3" (anything else);
// - the lot's "transacao" is the invoice list's Transacao;
// - an "Erro" with neither "Codigo" nor "Descricao" (only a "ChaveRPS", say) adds no
//   item;
// - the lot query sends the protocol when filled, else the lot number; X111 only
//   without both.
// The embedded catalogue's Campinas row (no version) selects it; the "lot:" namespace
// is the catalogue's NameSpace of the environment in use.
//
// ABRASF 2.03 (TVexaNFSeProviderISSCampinas203), a family of the ABRASF version 2 kit:
// every operation sends its message unchanged (neither escaped nor in CDATA) inside
// "nfse:<operation>" ("nfse:RecepcionarLoteRps", ..., "nfse:ConsultarNfseFaixa"),
// the prefix bound to the ABRASF web-service namespace on the envelope; no header and
// an empty SOAP action. The messages carry no namespace declaration at all. Every
// RPS, the lot, every query, the cancellation and both parts of the substitution are
// signed. Free texts break lines with "\s\n". The answer is taken through the
// Windows-1252 code page, without its XML declaration and the usual prefixes, from
// the operation's ABRASF answer element.
#pragma once

#include "ISSCampinas.GravarXml.hpp"
#include "ISSCampinas.LerXml.hpp"
#include "ISSDSF.Provider.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSCampinas : public TVexaNFSeXWebserviceISSDSF {
public:
  using TVexaNFSeXWebserviceISSDSF::TVexaNFSeXWebserviceISSDSF;
};

class TVexaNFSeProviderISSCampinas : public TVexaNFSeProviderISSDSF {
public:
  using TVexaNFSeProviderISSDSF::TVexaNFSeProviderISSDSF;

  // The ISSDSF settings, then the family's differences.
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> NovoCliente(TMetodo AMetodo, const std::string& AURL,
                                                    const std::string& ANameSpace) override;
};

class TVexaNFSeXWebserviceISSCampinas203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSCampinas203
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSCampinas203, TNFSeR_ISSCampinas203,
                                      TVexaNFSeXWebserviceISSCampinas203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
