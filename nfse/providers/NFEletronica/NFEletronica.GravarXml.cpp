/*
 * Writes an RPS on the ABRASF version 1 base with service, value and taker groups of its own.
 * GerarServico pulls in GerarValores, while GerarTomador gathers identification, address, contact
 * and payment condition, so the payment condition travels inside the taker. Configuracao sets
 * formats and occurrences that these methods read. The payment condition can also be saved to an
 * INI section, under stricter conditions than in the XML.
 */
#include "NFEletronica.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// One filled field is enough, including QtdParcela and DataCriacao, which the XML group does not
// carry; the result decides whether GerarTomador warns.
bool TemCondicaoPagamento(const TCondicaoPagamento& c) {
  return c.QtdParcela > 0 || c.DataVencimento > 0 || c.DataCriacao > 0 || !c.InstrucaoPagamento.empty() ||
         c.CodigoVencimento != 0;
}

}  // namespace

void TNFSeW_NFEletronica::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  // Without an owner the division stays on; "NaoDividir100" in the owner's Params turns it off.
  DivAliq100 = !FPAOwner() || !FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100");
  FormatoEmissao = tcDat;
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
  NrOcorrOutrasInformacoes = 1;
  NrOcorrInscMunTomador = 1;
  NrOcorrInscEstTomador = 1;
  NrOcorrFoneTomador = 1;
  NrOcorrEmailTomador = 1;
}

void TNFSeW_NFEletronica::DefinirIDRps() {
  // Number "12-3" with series "A" gives "123A"; the RPS type takes no part.
  if (NFSe) NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarServico() {
  auto n = CreateElement("Servico");
  const auto& s = NFSe->Servico;
  n->AppendChild(GerarValores());
  n->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 5, 1,
                         FormatarItemServico(s.ItemListaServico, FormatoItemListaServico),
                         "Código do Item da Lista Prestação de Serviços"));
  // Only digits are sent, so a CNAE typed as "6201-5/01" becomes "6201501" and fits the limit of
  // 7.
  n->AppendChild(AddNode(tcStr, "#30", "CodigoCnae", 1, 7, 1, OnlyNumber(s.CodigoCnae),
                         "Classificação Nacional de Atividades Econômicas"));
  n->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 4000, 1, TrocarQuebraDeLinha(s.Discriminacao),
                         "Discriminação do Serviço"));
  n->AppendChild(AddNode(tcStr, "#33", "CodigoMunicipio", 1, 7, 1, OnlyNumber(s.CodigoMunicipio),
                         "Código IBGE do município"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarValores() {
  auto n = CreateElement("Valores");
  const auto& v = NFSe->Servico.Valores;
  struct Valor {
    const char* Id;
    const char* Tag;
    double Conteudo;
    const char* Descricao;
  };
  // The rows stand in the order the elements are written, which is not the order of their ids;
  // moving a row moves the element in the XML. IssRetido carries the amount retained, not a
  // yes-or-no code.
  for (const Valor& c : {Valor{"#13", "ValorServicos", v.ValorServicos, "Valor do Serviço"},
                         Valor{"#20", "IssRetido", v.ValorIssRetido, "Valor do ISS Retido"},
                         Valor{"#18", "ValorIR", v.ValorIr, "Valor do IR"},
                         Valor{"#15", "ValorPis", v.ValorPis, "Valor do PIS"},
                         Valor{"#16", "ValorCofins", v.ValorCofins, "Valor do COFINS"},
                         Valor{"#19", "ValorCsll", v.ValorCsll, "Valor do CSLL"},
                         Valor{"#17", "ValorINSS", v.ValorInss, "Valor do INSS"},
                         Valor{"#21", "ValorIss", v.ValorIss, "Valor do Imposto sobre Serviço"},
                         Valor{"#24", "BaseCalculo", v.BaseCalculo, "Valor da Base de Cálculo do ISSQN"}})
    n->AppendChild(AddNode(tcDe2, c.Id, c.Tag, 1, 15, 1, c.Conteudo, c.Descricao));
  // The rate stands outside the table because it needs its own format and normalisation; its place
  // is between BaseCalculo and ValorLiquidoNfse.
  n->AppendChild(
      AddNode(FormatoAliq, "#25", "Aliquota", 1, 5, 1, NormatizarAliquota(v.Aliquota, DivAliq100), "Alíquota"));
  n->AppendChild(AddNode(tcDe2, "#26", "ValorLiquidoNfse", 1, 15, 1, v.ValorLiquidoNfse, "Valor Liquido da NFS-e"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarTomador() {
  const auto& t = NFSe->Tomador;
  // A municipal registration alone does not count as data: such a taker is treated as absent.
  const bool temDados = !t.IdentificacaoTomador.CpfCnpj.empty() || !t.RazaoSocial.empty() ||
                        !t.Endereco.Endereco.empty() || !t.Contato.Telefone.empty() || !t.Contato.Email.empty();
  // GerarTagTomadorMesmoVazia overrides this exit: the group is then written with the payment
  // condition alone.
  if (!temDados && !GerarTagTomadorMesmoVazia) {
    // There is no element to carry it: the RPS goes without it.
    if (TemCondicaoPagamento(NFSe->CondicaoPagamento))
      wAlerta("#53", "CondicaoPagamento", "Condição de Pagamento",
              "Não enviada: o RPS não tem dados do tomador");
    return nullptr;
  }
  auto n = CreateElement("Tomador");
  if (temDados) {
    // A taker with only a name gets no identification group, and a state registration alone does
    // not open one.
    if (!t.IdentificacaoTomador.CpfCnpj.empty() || !t.IdentificacaoTomador.InscricaoMunicipal.empty())
      n->AppendChild(GerarIdentificacaoTomador());
    n->AppendChild(AddNode(tcStr, "#38", "RazaoSocial", 1, 115, 1, t.RazaoSocial, "Razão social ou Nome"));
    n->AppendChild(GerarEnderecoTomador());
    n->AppendChild(GerarContatoTomador());
  }
  // This stands outside the test for data, so a taker group ends with a payment condition whether
  // or not one was filled in.
  n->AppendChild(Gerar_CondicaoPagamento());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarIdentificacaoTomador() {
  auto n = CreateElement("IdentificacaoTomador");
  const auto& id = NFSe->Tomador.IdentificacaoTomador;
  // The document is optional here because a municipal registration is enough for GerarTomador to
  // ask for this group.
  if (!id.CpfCnpj.empty()) n->AppendChild(GerarCPFCNPJTomador(id.CpfCnpj));
  n->AppendChild(AddNode(tcStr, "#37", "InscricaoMunicipal", 1, 15, NrOcorrInscMunTomador, id.InscricaoMunicipal,
                         "Inscrição Municipal"));
  n->AppendChild(AddNode(tcStr, "#38", "InscricaoEstadual", 1, 20, NrOcorrInscEstTomador, id.InscricaoEstadual,
                         "Inscrição Estadual"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarCPFCNPJTomador(std::string_view CpfCnpj) {
  auto n = CreateElement("CpfCnpj");
  // A CPF goes under the Cnpj tag too: the length range 11 to 14 admits its 11 digits as well as
  // the 14 of a CNPJ.
  n->AppendChild(AddNode(tcStr, "#34", "Cnpj", 11, 14, 1, OnlyNumber(CpfCnpj), "CNPJ(MF)"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::GerarEnderecoTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  // The group is dropped only when all six fields are empty; one filled field, say the UF, brings
  // out the whole group.
  if (e.Endereco.empty() && e.Numero.empty() && e.Bairro.empty() && e.CodigoMunicipio.empty() && e.UF.empty() &&
      e.CEP.empty())
    return nullptr;
  auto n = CreateElement("Endereco");
  n->AppendChild(AddNode(tcStr, "#39", "Logradouro", 1, 60, 1, e.Endereco, "Logradouro"));
  n->AppendChild(AddNode(tcStr, "#40", "Numero", 1, 60, 1, e.Numero, "Número do Logradouro"));
  n->AppendChild(AddNode(tcStr, "#42", "Bairro", 1, 60, 1, e.Bairro, "Bairro"));
  n->AppendChild(AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 1, OnlyNumber(e.CodigoMunicipio),
                         "Código IBGE do município"));
  n->AppendChild(AddNode(tcStr, "#44", "Uf", 2, 2, 1, e.UF, "Sigla da UF"));
  n->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, 1, OnlyNumber(e.CEP), "CEP"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFEletronica::Gerar_CondicaoPagamento() {
  const TCondicaoPagamento& c = NFSe->CondicaoPagamento;
  auto n = CreateElement("CondicaoPagamento");
  n->AppendChild(AddNode(tcDat, "#56", "DataVencimento", 10, 10, 1, TVexaVariant::FromDateTime(c.DataVencimento),
                         "Data de vencimento"));
  n->AppendChild(AddNode(tcStr, "#45", "InstrucaoPagamento", 1, 1000, 1, c.InstrucaoPagamento,
                         "Instrução de Pagamento"));
  n->AppendChild(AddNode(tcInt, "#45", "CodigoVencimento", 3, 3, 1, c.CodigoVencimento, "Código de Vencimento"));
  return n;
}

void TNFSeW_NFEletronica::GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec) {
  const TCondicaoPagamento& c = NFSeIni().CondicaoPagamento;
  // Both an instalment and a due date are needed: QtdParcela 1 with no DataVencimento writes no
  // section.
  if (c.QtdParcela <= 0 || c.DataVencimento <= 0) return;
  FpSecao = "CondicaoPagamento";
  // A missing creation date is replaced by the current time, so saving the same RPS twice can give
  // different values.
  TSecaoIni(*this, AINIRec, FpSecao)
      .Data("DataVencimento", c.DataVencimento)
      .Texto("InstrucaoPagamento", c.InstrucaoPagamento)
      .Inteiro("CodigoVencimento", c.CodigoVencimento)
      .DataHora("DataCriacao", c.DataCriacao > 0 ? c.DataCriacao : Agora())
      .Inteiro("QtdParcela", c.QtdParcela);
}

}  // namespace vexa
