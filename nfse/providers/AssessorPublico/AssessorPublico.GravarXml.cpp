/*
 * Builds the NOTA document of an RPS from the invoice held by the writer. GerarXml requires an
 * invoice and a provider, applies the configuration, empties alerts and document, and then appends
 * flat elements to the root in the order of the calls. The service items close the document:
 * GerarServico makes one node per item and GerarServicos moves them into their wrapper. Too many
 * items lead to an alert, not to a failure, so the caller has to look at the alerts as well as at
 * the returned true.
 */
#include "AssessorPublico.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Every element of the RPS carries this alert identifier.
constexpr const char* kID = "#1";
// Service items beyond this count get an alert.
constexpr int kMaxServicos = 10;

}  // namespace

bool TNFSeW_AssessorPublico::GerarXml() {
  if (!NFSe || !FPAOwner())
    throw EVexaNFSeException("TNFSeW_AssessorPublico.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Alerts and document are emptied on each call, so a writer used twice does not carry over nodes
  // or alerts from the first run.
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("NOTA"));

  const TNFSe& f = *NFSe;
  const auto& s = f.Servico;
  const auto& v = s.Valores;
  const auto& t = f.Tomador;
  auto add = [&](TVexaTipoCampo Tipo, const char* Tag, int16_t Min, int16_t Max, const TVexaVariant& Valor,
                 int16_t Ocorrencias = kSempre) {
    n->AppendChild(AddNode(Tipo, kID, Tag, Min, Max, Ocorrencias, Valor));
  };
  // A federal withholding is flagged only when there is one.
  auto retencao = [&](const char* Tag, const char* Flag, double Valor) {
    // The amount is written even when zero, the flag only above zero: a PIS of 12.50 gives PIS and
    // RETPIS "S", a PIS of 0 gives PIS alone.
    add(tcDe2, Tag, 1, 15, Valor);
    if (Valor > 0) add(tcStr, Flag, 1, 1, "S");
  };

  add(tcStr, "LOTE", 1, 15, f.NumeroLote);
  add(tcStr, "SEQUENCIA", 1, 15, f.IdentificacaoRps.Numero);
  // Always day/month/year with "/", whatever the machine.
  add(tcStr, "DATAEMISSAO", 1, 10, FormatDateBr(f.DataEmissao, "DD/MM/YYYY"));
  add(tcHor, "HORAEMISSAO", 1, 10, f.DataEmissao);
  const std::string municipioIncidencia = std::to_string(s.MunicipioIncidencia);
  // Both conditions are needed for "F". With CodigoMunicipio "100", MunicipioIncidencia 200 and a
  // place other than lpMunicipio, the service counts as outside; equal codes or lpMunicipio give
  // "D". The codes are compared as text, so "0100" and 100 differ.
  if (s.CodigoMunicipio != municipioIncidencia && s.LocalPrestacao != lpMunicipio) {
    add(tcStr, "LOCAL", 1, 1, "F");
    add(tcStr, "UFFORA", 1, 1, s.UFPrestacao);
    add(tcStr, "MUNICIPIOFORA", 1, 1, municipioIncidencia);
  } else {
    add(tcStr, "LOCAL", 1, 1, "D");
  }
  add(tcInt, "SITUACAO", 1, 4, f.Situacao);
  // Any situation other than stRetencao is written as "N".
  add(tcStr, "RETIDO", 1, 1, v.IssRetido == stRetencao ? "S" : "N");
  add(tcStr, "ATIVIDADE", 1, 10, s.CodigoCnae);
  add(tcDe2, "ALIQUOTAAPLICADA", 1, 5, v.Aliquota);
  add(tcDe2, "DEDUCAO", 1, 15, v.ValorDeducoes);
  add(tcDe2, "IMPOSTO", 1, 15, v.valorOutrasRetencoes);
  add(tcDe2, "RETENCAO", 1, 15, v.ValorIssRetido);
  add(tcStr, "OBSERVACAO", 1, 1000, s.Discriminacao);
  add(tcStr, "CPFCNPJ", 1, 14, t.IdentificacaoTomador.CpfCnpj);
  add(tcStr, "RGIE", 1, 14, t.IdentificacaoTomador.InscricaoEstadual);
  add(tcStr, "NOMERAZAO", 1, 60, t.RazaoSocial);
  add(tcStr, "NOMEFANTASIA", 1, 60, t.NomeFantasia);
  add(tcStr, "MUNICIPIO", 1, 7, t.Endereco.CodigoMunicipio);
  add(tcStr, "BAIRRO", 1, 60, t.Endereco.Bairro);
  add(tcStr, "CEP", 1, 10, t.Endereco.CEP);
  add(tcStr, "PREFIXO", 1, 10, t.Endereco.TipoLogradouro);
  add(tcStr, "LOGRADOURO", 1, 60, t.Endereco.Endereco);
  add(tcStr, "COMPLEMENTO", 1, 60, t.Endereco.Complemento);
  add(tcStr, "NUMERO", 1, 10, t.Endereco.Numero);
  add(tcStr, "EMAIL", 1, 100, t.Contato.Email);
  add(tcStr, "DENTROPAIS", 1, 1, "S");
  // The one element here with kPreenchido; the others passed through add use its default, kSempre.
  add(tcDatVcto, "DATAVENCIMENTO", 1, 10, f.Vencimento, kPreenchido);
  retencao("PIS", "RETPIS", v.ValorPis);
  retencao("COFINS", "RETCOFINS", v.ValorCofins);
  retencao("INSS", "RETINSS", v.ValorInss);
  retencao("IR", "RETIR", v.ValorIr);
  retencao("CSLL", "RETCSLL", v.ValorCsll);
  n->AppendChild(GerarServicos());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_AssessorPublico::GerarServicos() {
  auto n = CreateElement("SERVICOS");
  // The nodes are owned by the temporary list, which lives until the loop ends; each is moved into
  // the wrapper, which then owns it.
  for (auto& servico : GerarServico()) n->AppendChild(std::move(servico));
  return n;
}

TNFSeW_AssessorPublico::TListaNos TNFSeW_AssessorPublico::GerarServico() {
  TListaNos r;
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto n = CreateElement("SERVICO");
    n->AppendChild(AddNode(tcStr, kID, "DESCRICAO", 1, 60, kSempre, it.Descricao));
    n->AppendChild(AddNode(tcDe2, kID, "VALORUNIT", 1, 15, kSempre, it.ValorUnitario));
    n->AppendChild(AddNode(tcDe2, kID, "QUANTIDADE", 1, 10, kSempre, it.Quantidade));
    n->AppendChild(AddNode(tcDe2, kID, "DESCONTO", 1, 10, kSempre, it.DescontoIncondicionado));
    r.push_back(std::move(n));
  }
  // Checked after the loop, so no item is cut: 11 items give 11 SERVICO nodes and one alert, 10
  // give none.
  if (itens.Count() > kMaxServicos)
    wAlerta("#54", "SERVICO", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxServicos));
  return r;
}

}  // namespace vexa
