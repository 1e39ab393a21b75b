// Writer of the CTAConsult family: one invoice as the document "nfse" in no namespace,
// lower-camel-case names as the service spells them ("codigoMunipio" in every address
// and in the place of service, "valotTotalNota" in the totals). The provider sends the
// children of "nfse" inside its "nfseLote" message.
//
//   nfse: prestador, tomador, intermediador (only with the intermediary's document),
//         atividadeExecutada (with localPrestacao), deducoes, detalhamentoNota
//         (descricaoNota, itensServico, totais, impostosFederais when there are taxes)
//
// A party is a person ("tipoPessoa" 1, "cpf") or a company ("tipoPessoa" 2, "cnpj") as
// its document states it: a CPF's 11 digits a person's, a CNPJ's 14 a company's however
// typed (punctuation aside), by its Tipo without either; the document is written as
// typed. A taker without a document is "tomadorIdentificado" 2 and nothing else.
// Municipality codes are written as TOM codes. Values outside their sizes are written
// whole with an alert; more than 99 service items or federal taxes give one alert
// (all are written).
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TEndereco;
struct TContato;
struct TIdentificacao;

class TNFSeW_CTAConsult : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "nfse" document into Document(); true. Raises EVexaNFSeException
  // without an invoice or a provider.
  bool GerarXml() override;

  // "1" (person) or "2" (company): the kind the party's document states, a CPF a
  // person's and a CNPJ a company's by their digits, by its Tipo without either
  // (TIdentificacao::PessoaFisica).
  static std::string TipoPessoa(const TIdentificacao& AId);
  // The TOM code of an IBGE municipality code given as text (0 when not numeric).
  static std::string CodigoTOM(const std::string& CodigoMunicipio);

private:
  std::unique_ptr<TVexaXmlNode> GerarPrestador();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarIntermediador();
  // The groups of prestador and intermediador: identification, name, address, contact.
  std::unique_ptr<TVexaXmlNode> GerarParte(const char* ATag, const TIdentificacao& AId, const std::string& RazaoSocial,
                                           const TEndereco& Endereco, const TContato& Contato);
  // "tipoPessoa" and "cpf" or "cnpj" appended to ANode.
  void GerarDocumento(TVexaXmlNode& ANode, const TIdentificacao& AId);
  std::unique_ptr<TVexaXmlNode> GerarEndereco(const TEndereco& Endereco);
  std::unique_ptr<TVexaXmlNode> GerarAtividadeExecutada();
  std::unique_ptr<TVexaXmlNode> GerarLocalPrestacao();
  std::unique_ptr<TVexaXmlNode> GerarDeducoes();
  std::unique_ptr<TVexaXmlNode> GerarDetalhamentoNota();
  std::unique_ptr<TVexaXmlNode> GerarItensServico();
  std::unique_ptr<TVexaXmlNode> GerarTotais();
  std::unique_ptr<TVexaXmlNode> GerarImpostosFederais();
};

}  // namespace vexa
