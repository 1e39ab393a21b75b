// A small ABRASF version 2 family for the tests of the provider base: the base as it
// is, with the layout's writer and reader, schema validation off, and a SOAP 1.1
// client whose operations wrap the message in one element and take the answer element
// out of the SOAP body. It is registered for proAbaco, version 2.00 (ve200) only, so a
// component selects it through the factory. Plus the answers a municipality gives.
#pragma once

#include <memory>
#include <string>

#include "ABRASFv2.GravarXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa::teste {

inline constexpr const char* kUrlABRASFv2 = "https://127.0.0.1:1/abrasf/nfse";

class TClienteABRASFv2Teste : public TVexaNFSeXWebserviceSoap11 {
public:
  TClienteABRASFv2Teste(TVexaDFe* AOwner, TMetodo AMetodo) : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, kUrlABRASFv2) {}

  // One call: the message inside "ws:<Operacao>", the answer element Resposta out of
  // the body.
  std::string Chamar(const std::string& Operacao, const std::string& Resposta, const std::string& AMSG) {
    FPMsgOrig = AMSG;
    return Executar("http://nfse.abrasf.org.br/" + Operacao, "<ws:" + Operacao + ">" + AMSG + "</ws:" + Operacao + ">",
                    {Resposta}, {"xmlns:ws=\"http://nfse.abrasf.org.br\""});
  }

  std::string Recepcionar(const std::string&, const std::string& m) override {
    return Chamar("RecepcionarLoteRps", "EnviarLoteRpsResposta", m);
  }
  std::string RecepcionarSincrono(const std::string&, const std::string& m) override {
    return Chamar("RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta", m);
  }
  std::string GerarNFSe(const std::string&, const std::string& m) override {
    return Chamar("GerarNfse", "GerarNfseResposta", m);
  }
  std::string ConsultarLote(const std::string&, const std::string& m) override {
    return Chamar("ConsultarLoteRps", "ConsultarLoteRpsResposta", m);
  }
  std::string ConsultarNFSePorRps(const std::string&, const std::string& m) override {
    return Chamar("ConsultarNfsePorRps", "ConsultarNfseRpsResposta", m);
  }
  std::string ConsultarNFSePorFaixa(const std::string&, const std::string& m) override {
    return Chamar("ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", m);
  }
  std::string ConsultarNFSeServicoPrestado(const std::string&, const std::string& m) override {
    return Chamar("ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta", m);
  }
  std::string ConsultarNFSeServicoTomado(const std::string&, const std::string& m) override {
    return Chamar("ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta", m);
  }
  std::string Cancelar(const std::string&, const std::string& m) override {
    return Chamar("CancelarNfse", "CancelarNfseResposta", m);
  }
  std::string SubstituirNFSe(const std::string&, const std::string& m) override {
    return Chamar("SubstituirNfse", "SubstituirNfseResposta", m);
  }
};

class TVexaNFSeProviderABRASFv2Teste : public TVexaNFSeProviderABRASFv2 {
public:
  using TVexaNFSeProviderABRASFv2::TVexaNFSeProviderABRASFv2;

  void Configuracao() override {
    TVexaNFSeProviderABRASFv2::Configuracao();
    ConfigSchemas().Validar = false;
  }
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_ABRASFv2>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_ABRASFv2>(shared_from_this());
  }
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override {
    return std::make_unique<TClienteABRASFv2Teste>(Owner(), AMetodo);
  }
};

// The SOAP answer of one operation: the answer document inside "<Operacao>Response".
inline std::string EnvelopeResposta(const std::string& Operacao, const std::string& Resposta) {
  return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" + Operacao +
         "Response>" + Resposta + "</" + Operacao +
         "Response></soap:Body></soap:Envelope>";
}

// One issued NFS-e as the municipality returns it ("CompNfse"); without NumeroRps the
// declaration carries no RPS identification.
inline std::string CompNfse(const std::string& Numero, const std::string& CodVerificacao,
                            const std::string& NumeroRps = "", const std::string& Extra = "") {
  const std::string Rps =
      NumeroRps.empty() ? std::string()
                        : "<Rps><IdentificacaoRps><Numero>" + NumeroRps +
                              "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
                              "<DataEmissao>2026-03-10</DataEmissao><Status>1</Status></Rps>";
  return "<CompNfse><Nfse versao=\"2.00\"><InfNfse Id=\"nfse" + Numero + "\"><Numero>" + Numero +
         "</Numero><CodigoVerificacao>" + CodVerificacao +
         "</CodigoVerificacao><DataEmissao>2026-03-10T09:31:00</DataEmissao>"
         "<ValoresNfse><BaseCalculo>80.00</BaseCalculo><Aliquota>2.00</Aliquota><ValorIss>1.60</ValorIss>"
         "<ValorLiquidoNfse>80.00</ValorLiquidoNfse></ValoresNfse>"
         "<PrestadorServico><IdentificacaoPrestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
         "</IdentificacaoPrestador><RazaoSocial>Salao Exemplo Ltda</RazaoSocial></PrestadorServico>"
         "<OrgaoGerador><CodigoMunicipio>4205407</CodigoMunicipio><Uf>SC</Uf></OrgaoGerador>"
         "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>" +
         Rps +
         "<Competencia>2026-03-01</Competencia><Servico><Valores><ValorServicos>80.00</ValorServicos>"
         "</Valores><IssRetido>2</IssRetido><ItemListaServico>06.01</ItemListaServico>"
         "<Discriminacao>Corte de cabelo</Discriminacao><CodigoMunicipio>4205407</CodigoMunicipio>"
         "<ExigibilidadeISS>1</ExigibilidadeISS></Servico><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj>"
         "</CpfCnpj></Prestador><OptanteSimplesNacional>2</OptanteSimplesNacional>"
         "<IncentivoFiscal>2</IncentivoFiscal></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
         "</InfNfse></Nfse>" +
         Extra + "</CompNfse>";
}

}  // namespace vexa::teste
