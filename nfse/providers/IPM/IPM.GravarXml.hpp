// RPS writer of the IPM family's own layout: one document with the root "nfse" and
// lower-case, underscore-separated elements in no namespace. In this order: the
// identifier "nfse_<RPS number>.<series>" ("nfseh_..." and "nfse_teste" 1 in
// homologation), the RPS group "rps" (only for an RPS number above zero), "nf" (the
// amounts; the number and situation "C" first for a cancelled invoice), "prestador",
// "tomador" (a national taker "F" or "J" with its document, or a foreign one "E" with
// its foreign document, state and country, its municipality by name), "itens" (one
// "lista" per service item), the IBS/CBS group of the writer base when the invoice
// carries it (TNFSeWClass::TemIBSCBS, the rule of every layout with the group: its
// classification, its operation indicator or a property; the recipient is not this
// layout's), "genericos" (the free fields) and, in layout 1.01 for an invoice that is not
// cancelled, "forma_pagamento" with its instalments.
//
// Amounts use the decimal comma and no grouping; dates are dd/mm/yyyy. Every value goes
// through the writer, so text is escaped; a value longer than its maximum is written
// whole with a length alert, and more than 10 "lista", "parcela" or "linha" entries give
// an alert each group (all are written). Municipalities travel as TOM codes.
//
// Catalogue Params: "NaoGerarGrupoRps" (present, whatever its value) leaves out the
// identifier and the RPS group; in 1.01, "GerarTag" holding "codigo_atividade" writes the
// activity code of each item.
//
// Writing sets NFSe->InfID.ID to the RPS number; TNFSeW_IPM101 also writes it on the root
// as the provider's identifier attribute ("Id").
#pragma once

#include <memory>
#include <vector>

#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaXmlNode;

class TNFSeW_IPM : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // The base's settings, then no identifier on the root, the taker's elements always
  // written, no activity code, and the IBS/CBS group without tpOper, indDest, the
  // destination and gReeRepRes.
  void Configuracao() override;
  // Builds the document into Document(); problems are alerts; true. Raises
  // EVexaNFSeException without an invoice or a provider (the code tables are the
  // provider's).
  bool GerarXml() override;

protected:
  bool FpGerarID = false;
  int FpNrOcorrTagsTomador = 1;
  int FpNrOcorrCodigoAtividade = -1;

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  bool FpNaoGerarGrupoRps = false;

  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS();
  std::unique_ptr<TVexaXmlNode> GerarValoresServico();
  std::unique_ptr<TVexaXmlNode> GerarPrestador();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarItens();
  TListaNos GerarLista();
  std::unique_ptr<TVexaXmlNode> GerarGenericos();
  TListaNos GerarLinha();
  std::unique_ptr<TVexaXmlNode> GerarFormaPagamento();
  std::unique_ptr<TVexaXmlNode> GerarParcelas();
  TListaNos GerarParcela();

  // The alert of a group with more than the layout's 10 entries.
  void AlertaOcorrencias(const char* Tag, int Quantidade);
};

// Layout 1.01: the identifier attribute on the root, and the activity code of each item
// when the catalogue's "GerarTag" asks for "codigo_atividade".
class TNFSeW_IPM101 : public TNFSeW_IPM {
public:
  using TNFSeW_IPM::TNFSeW_IPM;
  void Configuracao() override;
};

// ABRASF 2.04: the ABRASF version 2 RPS with the rates in two decimals, the taker group
// "TomadorServico" without "CodigoPais", "InformacoesComplementares" only when filled,
// and the IBS/CBS group (without operation type, destination indicator, destination
// and its reimbursement group) as the second child of "Rps" when the invoice carries
// it (by the same rule).
class TNFSeW_IPM204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
