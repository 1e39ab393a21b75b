/*
 * Reads a nota document, issued invoice or RPS, into the NFSe object. LerXml decides the kind from
 * the root first, because LerXmlNfse depends on it, and then passes the same root to the readers
 * of the parts. For the issuer the order matters: data on the root are read first, and a prestador
 * group, when there is one, overwrites them. Issuer and taker share LerParte.
 */
#include "RLZ.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

void TNFSeR_RLZ::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("nota");
}

bool TNFSeR_RLZ::LerXml() {
  PrepararLeitura("TNFSeR_RLZ");
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* nota = lido.Raiz();
  // Only the municipality numbers an invoice: a nota without number is an RPS, which
  // the note keeps as its RPS.
  tpXML = Filho(nota, "numero") ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  LerXmlNfse(nota);
  LerServicos(nota);
  LerPrestador(nota);
  LerTomador(nota);
  return true;
}

void TNFSeR_RLZ::LerXmlNfse(const TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  auto presente = [&](const char* Tag) { return Filho(ANota, Tag) != nullptr; };
  bool ok = false;

  f.Numero = LerStr(ANota, "numero");
  f.DataEmissao = LerData(ANota, "data", tcDat);
  f.SeriePrestacao = LerStr(ANota, "serie");
  if (tpXML == txmlRPS) f.IdentificacaoRps.Serie = f.SeriePrestacao;
  f.OptanteSimplesNacional = FPAOwner()->StrToSimNao(ok, LerStr(ANota, "optantesimples"));
  f.CodigoVerificacao = LerStr(ANota, "codigoverificacao");
  // Any other text leaves SituacaoNfse as it was.
  if (LerStr(ANota, "situacao") == "Emitida") f.SituacaoNfse = snNormal;
  f.Link = LerLink(ANota, "url");

  // What the RPS carries besides.
  auto& p = f.Prestador;
  // From here on a tag is tested before it is read, so an absent one leaves its field alone
  // instead of blanking or zeroing it.
  if (presente("cpfcnpj")) p.IdentificacaoPrestador.CpfCnpj = LerStr(ANota, "cpfcnpj");
  if (presente("inscricao")) p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANota, "inscricao");
  if (presente("cep")) p.Endereco.CEP = LerStr(ANota, "cep");
  if (presente("vencimento")) f.Vencimento = LerData(ANota, "vencimento", tcDat);
  auto& v = f.Servico.Valores;
  if (presente("pis")) v.ValorPis = LerDec(ANota, "pis");
  if (presente("csll")) v.ValorCsll = LerDec(ANota, "csll");
  if (presente("cofins")) v.ValorCofins = LerDec(ANota, "cofins");
  if (presente("irff")) v.ValorIr = LerDec(ANota, "irff");
  // Read after optantesimples, so this tag wins when present. The comparison is exact: any text
  // other than "Sim" gives snNao.
  if (presente("optante")) f.OptanteSimplesNacional = LerStr(ANota, "optante") == "Sim" ? snSim : snNao;
  if (presente("aliquota")) v.Aliquota = LerDec(ANota, "aliquota", tcDe4);
  if (presente("texto")) f.OutrasInformacoes = RestaurarQuebras(LerStr(ANota, "texto"));
}

void TNFSeR_RLZ::LerServicos(const TVexaXmlNode* ANota) {
  const TVexaXmlNode* servicos = Filho(ANota, "servicos");
  // Without a servicos group the current items stay; with one, even an empty one, the list is
  // cleared and rebuilt, so reading twice does not duplicate services.
  if (!servicos) return;
  auto& itens = NFSe->Servico.ItemServico;
  itens.Clear();
  for (const TVexaXmlNode* s : servicos->Childrens().FindAllAnyNs("servico")) {
    auto& it = *itens.New();
    // Read with six decimals, more than the two the RLZ writer gives.
    it.Quantidade = LerDec(s, "quantidade", tcDe6);
    it.Descricao = RestaurarQuebras(LerStr(s, "atividade"));
    it.ValorUnitario = LerDec(s, "valor");
    it.DescontoIncondicionado = LerDec(s, "deducao");
    it.ItemListaServico = LerStr(s, "codigoservico");
    // The description is not taken from the document; it is looked up from the service code just
    // read.
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.Aliquota = LerDec(s, "aliquota");
    it.ValorINSS = LerDec(s, "inss");
    it.ValorTotal = LerDec(s, "total");
  }
}

void TNFSeR_RLZ::LerPrestador(const TVexaXmlNode* ANota) {
  auto& p = NFSe->Prestador;
  LerParte(Filho(ANota, "prestador"), p.IdentificacaoPrestador, p.Endereco, p.Contato, p.RazaoSocial,
           p.NomeFantasia);
}

void TNFSeR_RLZ::LerTomador(const TVexaXmlNode* ANota) {
  auto& t = NFSe->Tomador;
  LerParte(Filho(ANota, "tomador"), t.IdentificacaoTomador, t.Endereco, t.Contato, t.RazaoSocial, t.NomeFantasia);
}

// Fills the caller's objects in place. A missing group changes nothing, which keeps the issuer
// data that an RPS carries on the nota itself. Address, name, registration and CPF/CNPJ are
// assigned whether or not their tags exist; the fields at the end only when they do.
void TNFSeR_RLZ::LerParte(const TVexaXmlNode* AParte, TIdentificacao& Id, TEndereco& Endereco, TContato& Contato,
                          std::string& RazaoSocial, std::string& NomeFantasia) {
  if (!AParte) return;
  auto presente = [&](const char* Tag) { return Filho(AParte, Tag) != nullptr; };
  Endereco.Endereco = LerStr(AParte, "endereco");
  Endereco.Numero = LerStr(AParte, "numero");
  Endereco.Complemento = LerStr(AParte, "complemento");
  Endereco.Bairro = LerStr(AParte, "bairro");
  Endereco.CEP = LerStr(AParte, "cep");
  Endereco.UF = LerStr(AParte, "uf");
  const std::string cidade = LerStr(AParte, "cidade");
  // A text made only of digits is a code: "3550308" is stored as such and its name looked up,
  // while "Campinas" goes to the other branch as a name. An empty cidade equals its own digits
  // too, so it takes this branch and the lookup gets 0.
  if (OnlyNumber(cidade) == cidade) {
    Endereco.CodigoMunicipio = cidade;
    std::string uf;
    Endereco.xMunicipio = ObterNomeMunicipioUF(static_cast<int>(StrToIntDef(cidade, 0)), uf);
    // The state given in the document has priority; the one found by the lookup only fills a gap.
    if (Endereco.UF.empty()) Endereco.UF = uf;
  } else {
    // The municipality by name, as the RPS gives it.
    Endereco.CodigoMunicipio.clear();
    Endereco.xMunicipio = cidade;
  }
  RazaoSocial = LerStr(AParte, "nome");
  Id.InscricaoMunicipal = LerStr(AParte, "inscricao");
  Id.CpfCnpj = LerStr(AParte, "cpfcnpj");
  if (presente("nomefantasia")) NomeFantasia = LerStr(AParte, "nomefantasia");
  if (presente("rgie")) Id.InscricaoEstadual = LerStr(AParte, "rgie");
  if (presente("email")) Contato.Email = LerStr(AParte, "email");
  if (presente("ddd")) Contato.DDD = LerStr(AParte, "ddd");
  if (presente("fone")) Contato.Telefone = LerStr(AParte, "fone");
}

}  // namespace vexa
