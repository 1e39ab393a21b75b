// NFS-e reader of the NFEletronica family.
//
// The service returns its invoices in a flat document of its own, "NFSE":
//   NF (Numero, Data_Emissao, Referencia = the RPS number, codigo_servico),
//   Totais (Valor_Total, Deducao_Base, ISS_incluso), aliq_iss (the ISS rate),
//   Retencao (rates: ISS, IRRF, PIS, COFINS, CSLL, INSS), InstrucaoPagamento, dt_cria,
//   dt_vecto, num_parc, Prestador (Nome, CNPJ, InscricaoMunicipal, InscricaoEstadual,
//   xLgr, Numero, Complemento, Bairro, Municipio, UF, Email), Tomador (Nome, CNPJ,
//   Inscr_Municipal, Inscr_Estadual, xLgr, numero, complemento, bairro, municipio, UF,
//   email_tomador), servico (one "item" per service item: qtde, unid, descricao,
//   valor_unit, valor) and Assinatura.
// A text holding "</NFSE>" is an NFS-e, anything else an RPS, read as the version 1
// reader reads one plus what this family's writer puts elsewhere (the amounts of its
// Valores, OutrasInformacoes, the taker's Logradouro and its CondicaoPagamento).
//
// The invoice is not cleared first: a field whose element the document does not carry
// keeps its value, so an NFS-e read into the invoice of its RPS keeps, for instance, the
// taker's telephone. A "servico" element replaces the service items (an empty one leaves
// none); without it they stay. After an NFS-e, the net amount is ValorServicos less
// deductions, discounts and retained ISS, and the total ValorServicos less discounts.
//
// The INI section "CondicaoPagamento" reads DataVencimento (today when missing),
// InstrucaoPagamento, CodigoVencimento and, when present, DataCriacao and QtdParcela.
#pragma once

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_NFEletronica : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;

  bool LerXml() override;
  bool LerXmlDoNo(const TVexaXmlNode& ANode) override;
  bool LerXmlRps(const TVexaXmlNode* ANode) override;
  // The RPS carries the date only.
  TDateTime LerDataEmissao(const TVexaXmlNode* ANode) override;
  void LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec) override;

  // ANode is the root "NFSE".
  bool LerXmlNfse(const TVexaXmlNode* ANode) override;
  void Ler_NF(const TVexaXmlNode* ANode);
  void Ler_Totais(const TVexaXmlNode* ANode);
  void Ler_Retencao(const TVexaXmlNode* ANode);
  void Ler_Prestador(const TVexaXmlNode* ANode);
  void Ler_Tomador(const TVexaXmlNode* ANode);
  void Ler_servico(const TVexaXmlNode* ANode);

private:
  // The kind by the text, then the NFS-e or the RPS of the root, without clearing.
  bool LerRaiz(const TVexaXmlNode* ARaiz);
};

}  // namespace vexa
