#include "Smart4.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerNota.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The pattern of the dates and times the service writes.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

// A text's line breaks as the family's CR LF: the parser gives a CR LF the service sent
// as it is back as LF alone.
std::string QuebrasCRLF(const std::string& ATexto) { return ChangeLineBreak(ATexto, "\r\n"); }

// The text of the child ANome of ANode, else of its child AOutro (the service's own RPS
// names some elements otherwise than the writer).
std::string LerStrOu(const TVexaXmlNode* ANode, const char* ANome, const char* AOutro) {
  return LerStr(ANode, Filho(ANode, ANome) ? ANome : AOutro);
}
// The amount, read by the reader ALeitor (with its alert when the text states no number).
double LerDecOu(TNFSeRClass& ALeitor, const TVexaXmlNode* ANode, const char* ANome, const char* AOutro,
                TVexaTipoCampo ATipo = tcDe2) {
  return ALeitor.LerDec(ANode, Filho(ANode, ANome) ? ANome : AOutro, ATipo);
}

// The group ATag of ANota, or ANota itself without one.
TVexaXmlNode* Grupo(TVexaXmlNode* ANota, const char* ATag) {
  TVexaXmlNode* g = Filho(ANota, ATag);
  return g ? g : ANota;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// NFS-e

void TNFSeR_Smart4::LerXmlNfse(TVexaXmlNode* ANota) {
  LerNotaNfse(ANota, {"PRESTCODMOBILIARIO", [this](const std::string& t) {
                               return QuebrasCRLF(RestaurarQuebras(t));
                             }});
}

// ---------------------------------------------------------------------------------------
// RPS

void TNFSeR_Smart4::LerXmlRps(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  f.IdentificacaoRps.Numero = LerStrOu(ANota, "RPS", "SEQUENCIA");
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.DataEmissao =
      StringToDateTimeDef(Trim(LerStr(ANota, "DATAEMISSAO") + " " + LerStr(ANota, "HORAEMISSAO")), 0, kFormatoDataHora);

  auto& s = f.Servico;
  auto& v = s.Valores;
  // "F": rendered outside, in the state and municipality the document names (that it
  // was outside is kept even when it names none). "D" (within) names no municipality, so
  // neither code is set: a "D" gives no code of its own.
  if (LerStr(ANota, "LOCAL") == "F") {
    s.LocalPrestacao = lpForaMunicipio;
    s.UFPrestacao = LerStr(ANota, "UFFORA");
    s.MunicipioIncidencia = LerInt(ANota, "MUNICIPIOFORA");
  } else {
    s.LocalPrestacao = lpMunicipio;
  }
  f.Situacao = LerInt(ANota, "SITUACAO");
  v.IssRetido = LerStr(ANota, "RETIDO") == "S" ? stRetencao : stNormal;
  s.CodigoCnae = LerStr(ANota, "ATIVIDADE");
  v.Aliquota = LerDec(ANota, "ALIQUOTAAPLICADA");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(ANota, "IMPOSTO");
  v.ValorIssRetido = LerDec(ANota, "RETENCAO");
  s.Discriminacao = QuebrasCRLF(RestaurarQuebras(LerStr(ANota, "OBSERVACAO")));

  TVexaXmlNode* tomador = Grupo(ANota, "TOMADOR");
  auto& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(tomador, "CPFCNPJ");
  t.RazaoSocial = LerStr(tomador, "NOMERAZAO");
  t.NomeFantasia = LerStr(tomador, "NOMEFANTASIA");
  t.Endereco.CodigoMunicipio = LerStr(tomador, "MUNICIPIO");
  t.Endereco.Bairro = LerStr(tomador, "BAIRRO");
  t.Endereco.CEP = LerStr(tomador, "CEP");
  t.Endereco.TipoLogradouro = LerStr(tomador, "PREFIXO");
  t.Endereco.Endereco = LerStr(tomador, "LOGRADOURO");
  t.Endereco.Complemento = LerStr(tomador, "COMPLEMENTO");
  t.Endereco.Numero = LerStr(tomador, "NUMERO");
  // Only in the service's own RPS.
  if (Filho(tomador, "RGIE")) t.IdentificacaoTomador.InscricaoEstadual = LerStr(tomador, "RGIE");
  if (Filho(tomador, "EMAIL")) t.Contato.Email = LerStr(tomador, "EMAIL");
  if (Filho(ANota, "DATAVENCIMENTO"))
    f.Vencimento = StringToDateTimeDef(LerStr(ANota, "DATAVENCIMENTO"), 0, "DD/MM/YYYY");

  TVexaXmlNode* impostos = Grupo(ANota, "IMPOSTOS");
  v.ValorPis = LerDec(impostos, "PIS");
  v.ValorCofins = LerDec(impostos, "COFINS");
  v.ValorInss = LerDec(impostos, "INSS");
  v.ValorIr = LerDec(impostos, "IR");
  v.ValorCsll = LerDec(impostos, "CSLL");

  if (TVexaXmlNode* servicos = Filho(ANota, "SERVICOS")) {
    auto& itens = s.ItemServico;
    itens.Clear();
    for (TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      auto& it = *itens.New();
      it.Descricao = QuebrasCRLF(RestaurarQuebras(LerStrOu(servico, "SERVDESCRICAO", "DESCRICAO")));
      it.ValorUnitario = LerDecOu(*this, servico, "SERVVALORUNIT", "VALORUNIT");
      it.Quantidade = LerDecOu(*this, servico, "SERVQUANTIDADE", "QUANTIDADE", tcDe4);
      it.ValorTotal = it.Quantidade * it.ValorUnitario;
      it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
    }
  }
}

}  // namespace vexa
