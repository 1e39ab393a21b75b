// Writer of the GeisWeb family: one RPS as an element "Rps" in the default namespace of
// the provider's lot message (ConfigMsgDados.LoteRps), made of nested groups, always all
// written with all their children:
//   IdentificacaoRps/NumeroRps      the RPS number as a whole number ("007" -> "7",
//                                   "12A" -> "0")
//   DataEmissao                     dd/mm/yyyy
//   Servico/Valores                 ValorServicos, BaseCalculo, Aliquota
//   Servico                         CodigoServico (the digits of the service-list code),
//                                   TipoLancamento (N, T, P, R, C), Discriminacao,
//                                   MunicipioPrestacaoServico
//   PrestadorServico/IdentificacaoPrestador  CnpjCpf, InscricaoMunicipal, Regime (the
//                                   provider's code of the special regime, "" without one)
//   TomadorServico                  IdentificacaoTomador/CnpjCpf, RazaoSocial, Endereco
//                                   (Rua, Numero, Bairro, Cidade = the municipality code,
//                                   Estado, Cep)
//   OrgaoGerador                    CodigoMunicipio and Uf of the provider's address
//   OutrosImpostos                  Pis, Cofins, Csll, Irrf, Inss
// An empty value is written as an empty element with the alert "Nenhum valor informado";
// a value longer than its maximum is written whole with a length alert. Without a
// namespace in the catalogue the document is still written (to be shown or kept); the
// provider refuses to send it.
#pragma once

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_GeisWeb : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds "Rps" into Document(); always true. EVexaNFSeException without an invoice or
  // a provider.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarServico();
  std::unique_ptr<TVexaXmlNode> GerarPrestador();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarOrgaoGerador();
  std::unique_ptr<TVexaXmlNode> GerarOutrosImpostos();
};

}  // namespace vexa
