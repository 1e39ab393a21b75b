// RPS writer of the NFEletronica family: an ABRASF version 1 RPS with service, values,
// taker and payment-condition groups of the vendor's own.
//
//   <Rps><InfRps Id="<RPS digits><series>">
//     IdentificacaoRps, DataEmissao (date only), NaturezaOperacao,
//     RegimeEspecialTributacao (when set), OptanteSimplesNacional, IncentivadorCultural,
//     Status, OutrasInformacoes (always), RpsSubstituido (when set), Servico, Prestador,
//     Tomador, IntermediarioServico (when set), ConstrucaoCivil (when set)
//   </InfRps></Rps>
//
// "Servico" holds Valores, ItemListaServico ("N.NN", no leading zero), CodigoCnae,
// Discriminacao and CodigoMunicipio, all always. "Valores" holds every amount always,
// with two decimals, in the vendor's order: ValorServicos, IssRetido (the retained ISS
// amount, not a code), ValorIR, ValorPis, ValorCofins, ValorCsll, ValorINSS, ValorIss,
// BaseCalculo, Aliquota (a fraction: 5 or 0.05 is 0.0500; a percentage with the Params key
// "NaoDividir100"), ValorLiquidoNfse.
//
// "Tomador" (when the taker has a CPF/CNPJ, name, street, telephone or e-mail) holds
// IdentificacaoTomador (when there is a CPF/CNPJ or municipal registration: CpfCnpj/Cnpj
// with the digits, a CPF too, then InscricaoMunicipal and InscricaoEstadual always),
// RazaoSocial, Endereco (when any address part is set: Logradouro, Numero, Bairro,
// CodigoMunicipio, Uf, Cep), Contato (Telefone, Email) and, last, CondicaoPagamento
// (DataVencimento, InstrucaoPagamento, CodigoVencimento in three digits), written whatever
// the note holds. A note with a payment condition but no taker data has no element for
// it: the writer records an alert and sends the RPS without it.
//
// The INI form adds the section "CondicaoPagamento" (when QtdParcela is above zero and a
// due date is set): DataVencimento, InstrucaoPagamento, CodigoVencimento, DataCriacao
// (the creation date, else the current moment) and QtdParcela, so that the section
// reads back into what was written.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_NFEletronica : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  void Configuracao() override;
  // The digits of the RPS number followed by the series.
  void DefinirIDRps() override;
  std::unique_ptr<TVexaXmlNode> GerarServico() override;
  std::unique_ptr<TVexaXmlNode> GerarValores() override;
  std::unique_ptr<TVexaXmlNode> GerarTomador() override;
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoTomador() override;
  std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador() override;
  void GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec) override;

  // "CpfCnpj" holding "Cnpj" with the digits of a CPF or a CNPJ.
  std::unique_ptr<TVexaXmlNode> GerarCPFCNPJTomador(std::string_view CpfCnpj);
  std::unique_ptr<TVexaXmlNode> Gerar_CondicaoPagamento();
};

}  // namespace vexa
