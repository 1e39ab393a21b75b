/*
 * Fills an invoice from a NOTA element, by one path for an issued NFS-e and another for an RPS.
 * The NFS-e path hands the work to the shared LerNotaNfse and supplies only what differs in this
 * layout. The RPS path copies the flat children field by field, overwriting what the invoice held,
 * and then reads the service items. Both work on the invoice NFSe points to, which must be set
 * beforehand.
 */
#include "AssessorPublico.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerNota.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The pattern of the dates and times the service writes.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

}  // namespace

// ---------------------------------------------------------------------------------------
// NFS-e

void TNFSeR_AssessorPublico::LerXmlNfse(TVexaXmlNode* ANota) {
  // The shared reader receives the differences as data: one tag name and the function that turns
  // the family's break text back into line breaks.
  LerNotaNfse(ANota, {"PRESTINSCRICAOMUN", [this](const std::string& t) { return RestaurarQuebras(t); }});
}

// ---------------------------------------------------------------------------------------
// RPS

void TNFSeR_AssessorPublico::LerXmlRps(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.IdentificacaoRps.Numero = LerStr(ANota, "SEQUENCIA");
  // Date and time are separate elements, joined with a blank to fit the pattern. Trim removes that
  // blank when one of them is empty.
  f.DataEmissao =
      StringToDateTimeDef(Trim(LerStr(ANota, "DATAEMISSAO") + " " + LerStr(ANota, "HORAEMISSAO")), 0, kFormatoDataHora);

  auto& s = f.Servico;
  auto& v = s.Valores;
  // Only an exact D means the municipality itself; any other text, or a missing element, reads as
  // rendered elsewhere.
  s.LocalPrestacao = LerStr(ANota, "LOCAL") == "D" ? lpMunicipio : lpForaMunicipio;
  s.UFPrestacao = LerStr(ANota, "UFFORA");
  s.MunicipioIncidencia = LerInt(ANota, "MUNICIPIOFORA");
  f.Situacao = LerInt(ANota, "SITUACAO");
  s.CodigoCnae = LerStr(ANota, "ATIVIDADE");
  s.Discriminacao = RestaurarQuebras(LerStr(ANota, "OBSERVACAO"));
  v.IssRetido = LerStr(ANota, "RETIDO") == "S" ? stRetencao : stNormal;
  v.Aliquota = LerDec(ANota, "ALIQUOTAAPLICADA");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  // The element names mislead here: IMPOSTO holds the other withholdings, and the withheld ISS
  // comes from RETENCAO.
  v.valorOutrasRetencoes = LerDec(ANota, "IMPOSTO");
  v.ValorIssRetido = LerDec(ANota, "RETENCAO");
  v.ValorPis = LerDec(ANota, "PIS");
  v.ValorCofins = LerDec(ANota, "COFINS");
  v.ValorInss = LerDec(ANota, "INSS");
  v.ValorIr = LerDec(ANota, "IR");
  v.ValorCsll = LerDec(ANota, "CSLL");

  auto& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANota, "CPFCNPJ");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANota, "RGIE");
  t.RazaoSocial = LerStr(ANota, "NOMERAZAO");
  t.NomeFantasia = LerStr(ANota, "NOMEFANTASIA");
  t.Endereco.CodigoMunicipio = LerStr(ANota, "MUNICIPIO");
  t.Endereco.Bairro = LerStr(ANota, "BAIRRO");
  t.Endereco.CEP = LerStr(ANota, "CEP");
  t.Endereco.TipoLogradouro = LerStr(ANota, "PREFIXO");
  t.Endereco.Endereco = LerStr(ANota, "LOGRADOURO");
  t.Endereco.Complemento = LerStr(ANota, "COMPLEMENTO");
  t.Endereco.Numero = LerStr(ANota, "NUMERO");
  t.Contato.Email = LerStr(ANota, "EMAIL");
  f.Vencimento = LerData(ANota, "DATAVENCIMENTO", tcDatVcto);

  LerServicos(ANota);
}

// ---------------------------------------------------------------------------------------
// Services

void TNFSeR_AssessorPublico::LerServicos(TVexaXmlNode* ANota) {
  TVexaXmlNode* servicos = Filho(ANota, "SERVICOS");
  if (!servicos) return;
  auto& itens = NFSe->Servico.ItemServico;
  // Cleared only once SERVICOS is known to exist, so a document without it keeps the items, and a
  // second reading replaces them instead of doubling them.
  itens.Clear();
  for (TVexaXmlNode* servico : servicos->Childrens().FindAllAnyNs("SERVICO")) {
    auto& it = *itens.New();
    it.Descricao = RestaurarQuebras(LerStr(servico, "DESCRICAO"));
    it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
    it.ValorUnitario = LerDec(servico, "VALORUNIT");
    it.Quantidade = LerDec(servico, "QUANTIDADE", tcDe4);
    // The document carries no item total, so it is calculated: 3 at 12.50 give 37.50, with
    // DESCONTO left out.
    it.ValorTotal = it.Quantidade * it.ValorUnitario;
  }
}

}  // namespace vexa
