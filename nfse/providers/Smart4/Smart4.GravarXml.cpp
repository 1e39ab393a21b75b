#include "Smart4.GravarXml.hpp"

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

bool TNFSeW_Smart4::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Smart4.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // The observation's line-break marks (the component's text) become the family's line
  // break, as its line breaks do: the one its reader gives back.
  const std::string observacao = TrocarQuebraDeLinha(NFSe->Servico.Discriminacao);
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("NOTA"));

  const TNFSe& f = *NFSe;
  const auto& s = f.Servico;
  const auto& v = s.Valores;
  auto add = [&](TVexaTipoCampo Tipo, const char* Tag, int16_t Min, int16_t Max, const TVexaVariant& Valor,
                 int16_t Ocorrencias = kSempre) {
    n->AppendChild(AddNode(Tipo, kID, Tag, Min, Max, Ocorrencias, Valor));
  };

  add(tcStr, "RPS", 1, 15, f.IdentificacaoRps.Numero);
  add(tcStr, "LOTE", 1, 15, f.NumeroLote);
  // Always day/month/year with "/", whatever the machine.
  add(tcStr, "DATAEMISSAO", 1, 10, FormatDateBr(f.DataEmissao, "DD/MM/YYYY"));
  add(tcHor, "HORAEMISSAO", 1, 10, f.DataEmissao);
  const std::string municipioIncidencia = std::to_string(s.MunicipioIncidencia);
  // A note that names neither municipality (as one read from a "D") has no place
  // outside to state: "D" as well, unless it says it was rendered outside (one read from
  // an "F" that named no municipality).
  const bool semMunicipios = Trim(s.CodigoMunicipio).empty() && s.MunicipioIncidencia == 0 &&
                             s.LocalPrestacao != lpForaMunicipio;
  if (s.CodigoMunicipio == municipioIncidencia || semMunicipios) {
    add(tcStr, "LOCAL", 1, 1, "D");
  } else {
    add(tcStr, "LOCAL", 1, 1, "F");
    add(tcStr, "UFFORA", 1, 1, s.UFPrestacao);
    add(tcStr, "MUNICIPIOFORA", 1, 1, municipioIncidencia);
  }
  add(tcInt, "SITUACAO", 1, 4, f.Situacao);
  add(tcStr, "RETIDO", 1, 1, v.IssRetido == stRetencao ? "S" : "N");
  add(tcStr, "ATIVIDADE", 1, 10, s.CodigoCnae);
  add(tcDe2, "ALIQUOTAAPLICADA", 1, 5, v.Aliquota);
  add(tcDe2, "DEDUCAO", 1, 15, v.ValorDeducoes);
  add(tcDe2, "IMPOSTO", 1, 15, v.valorOutrasRetencoes);
  add(tcDe2, "RETENCAO", 1, 15, v.ValorIssRetido);
  add(tcStr, "OBSERVACAO", 1, 1000, observacao, kPreenchido);
  add(tcStr, "DEDMATERIAIS", 1, 1, "S");
  n->AppendChild(GerarTomador());
  n->AppendChild(GerarImpostos());
  n->AppendChild(GerarServicos());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Smart4::GerarTomador() {
  const auto& t = NFSe->Tomador;
  auto n = CreateElement("TOMADOR");
  auto add = [&](const char* Tag, int16_t Max, const std::string& Valor, int16_t Ocorrencias = kSempre) {
    n->AppendChild(AddNode(tcStr, kID, Tag, 1, Max, Ocorrencias, Valor));
  };
  const std::string& documento = t.IdentificacaoTomador.CpfCnpj;
  add("NATUREZA", 1, Trim(documento).size() == 11 ? "F" : "J");
  add("CPFCNPJ", 14, documento);
  add("NOMERAZAO", 60, t.RazaoSocial);
  add("NOMEFANTASIA", 60, t.NomeFantasia, kPreenchido);
  add("MUNICIPIO", 7, t.Endereco.CodigoMunicipio);
  add("BAIRRO", 60, t.Endereco.Bairro);
  add("CEP", 10, t.Endereco.CEP);
  add("PREFIXO", 10, t.Endereco.TipoLogradouro);
  add("LOGRADOURO", 60, t.Endereco.Endereco);
  add("COMPLEMENTO", 60, t.Endereco.Complemento);
  add("NUMERO", 10, t.Endereco.Numero);
  add("DENTROPAIS", 1, "S");
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Smart4::GerarImpostos() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("IMPOSTOS");
  n->AppendChild(AddNode(tcStr, kID, "RESPONSAVELIMPOSTO", 1, 1, kSempre, "P"));
  const std::pair<const char*, double> valores[] = {{"PIS", v.ValorPis},   {"COFINS", v.ValorCofins},
                                                     {"INSS", v.ValorInss}, {"IR", v.ValorIr},
                                                     {"CSLL", v.ValorCsll}, {"OUTRASRETENCOES", v.valorOutrasRetencoes}};
  for (const auto& [tag, valor] : valores) n->AppendChild(AddNode(tcDe2, kID, tag, 1, 15, kSempre, valor));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Smart4::GerarServicos() {
  auto n = CreateElement("SERVICOS");
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto servico = CreateElement("SERVICO");
    servico->AppendChild(AddNode(tcStr, kID, "SERVDESCRICAO", 1, 60, kSempre, it.Descricao));
    servico->AppendChild(AddNode(tcDe2, kID, "SERVVALORUNIT", 1, 15, kSempre, it.ValorUnitario));
    servico->AppendChild(AddNode(tcDe2, kID, "SERVQUANTIDADE", 1, 10, kSempre, it.Quantidade));
    n->AppendChild(std::move(servico));
  }
  if (itens.Count() > kMaxServicos)
    wAlerta("#54", "SERVICO", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxServicos));
  return n;
}

}  // namespace vexa
