/*
 * Fills the invoice from either an issued NFS-e or an RPS. LerXml normalises the text, parses it,
 * decides which of the two it is and hands the root to LerNfse or LerRps. Both share the methods
 * for the RPS number, the regime and the five groups, and add what is particular to their
 * document. The order matters where two places feed the same field, because the later reading
 * replaces the earlier one.
 */
#include "GeisWeb.LerXml.hpp"

#include <string>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// Missing input is reported by exception, so the only value returned is true. Arquivo itself is
// replaced by its normalised text, and that is what gets parsed and searched for the document
// type.
bool TNFSeR_GeisWeb::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_GeisWeb.LerXml: NFSe ou provedor não informado");
  if (Trim(Arquivo).empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);
  const TDocumentoLido lido(*this);
  // Anywhere in the text, a value included.
  tpXML = Arquivo.find("Nfse") != std::string::npos ? txmlNFSe : txmlRPS;
  // The type is kept both in the reader and in the invoice, so callers holding only the invoice
  // can tell which document it came from.
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerNfse(lido.Raiz());
  else
    LerRps(lido.Raiz());
  return true;
}

void TNFSeR_GeisWeb::LerNfse(const TVexaXmlNode* ARaiz) {
  TNFSe& f = *NFSe;
  if (const TVexaXmlNode* id = Filho(ARaiz, "IdentificacaoNfse")) {
    f.Numero = LerStr(id, "Numero");
    // The number may come as "Numero" or "NumeroNfse"; the second is tried only when the first
    // gives nothing.
    if (f.Numero.empty()) f.Numero = LerStr(id, "NumeroNfse");
    f.CodigoVerificacao = LerStr(id, "CodigoVerificacao");
    f.IdentificacaoRps.Numero = LerStr(id, "NumeroRps");
  }
  // Runs after the block above, so when "IdentificacaoRps" exists its number replaces the one
  // taken from "IdentificacaoNfse".
  LerIdentificacaoRps(ARaiz);
  f.DataEmissao = LerData(ARaiz, "DataEmissao", tcDatVcto);
  f.dhRecebimento = LerData(ARaiz, "DataLancamento", tcDatVcto);
  f.Competencia = LerData(ARaiz, "Competencia", tcDatVcto);
  LerRegime(ARaiz);
  LerGrupos(ARaiz);
  f.Link = LerLink(ARaiz, "LinkConsulta");
}

void TNFSeR_GeisWeb::LerRps(const TVexaXmlNode* ARaiz) {
  TNFSe& f = *NFSe;
  f.DataEmissao = LerData(ARaiz, "DataEmissao", tcDatVcto);
  LerIdentificacaoRps(ARaiz);
  LerRegime(ARaiz);
  LerGrupos(ARaiz);
  // The provider's municipality the RPS names as its issuing body.
  if (const TVexaXmlNode* orgao = Filho(ARaiz, "OrgaoGerador")) {
    // Done after LerGrupos because LerPrestador may have set the UF from the address's "Estado";
    // for an RPS the issuing body's "Uf" prevails. The NFS-e path leaves the provider's address as
    // LerPrestador read it.
    f.Prestador.Endereco.CodigoMunicipio = LerStr(orgao, "CodigoMunicipio");
    f.Prestador.Endereco.UF = LerStr(orgao, "Uf");
  }
}

void TNFSeR_GeisWeb::LerIdentificacaoRps(const TVexaXmlNode* ARaiz) {
  if (const TVexaXmlNode* id = Filho(ARaiz, "IdentificacaoRps")) NFSe->IdentificacaoRps.Numero = LerStr(id, "NumeroRps");
}

void TNFSeR_GeisWeb::LerRegime(const TVexaXmlNode* ARaiz) {
  // The NFS-e carries it beside its groups, the RPS in the provider's identification.
  std::string codigo = LerStr(ARaiz, "Regime");
  if (codigo.empty()) codigo = LerStr(Filho(Filho(ARaiz, "PrestadorServico"), "IdentificacaoPrestador"), "Regime");
  // Without a code in either place the regime the invoice already holds is kept.
  if (codigo.empty()) return;
  bool ok = false;
  NFSe->RegimeEspecialTributacao = FPAOwner()->StrToRegimeEspecialTributacao(ok, codigo);
}

// Filho gives null for a group that is absent, and each method then returns at once, leaving that
// part of the invoice unchanged.
void TNFSeR_GeisWeb::LerGrupos(const TVexaXmlNode* ARaiz) {
  LerServico(Filho(ARaiz, "Servico"));
  LerPrestador(Filho(ARaiz, "PrestadorServico"));
  LerTomador(Filho(ARaiz, "TomadorServico"));
  LerOrgaoGerador(Filho(ARaiz, "OrgaoGerador"));
  LerOutrosImpostos(Filho(ARaiz, "OutrosImpostos"));
}

void TNFSeR_GeisWeb::LerServico(const TVexaXmlNode* ANo) {
  if (!ANo) return;
  TNFSe& f = *NFSe;
  auto& s = f.Servico;
  auto& v = s.Valores;
  if (const TVexaXmlNode* valores = Filho(ANo, "Valores")) {
    v.ValorServicos = LerDec(valores, "ValorServicos");
    v.BaseCalculo = LerDec(valores, "BaseCalculo");
    v.Aliquota = LerDec(valores, "Aliquota");
    v.ValorIss = LerDec(valores, "IssDevido");
    v.ValorIssRetido = LerDec(valores, "IssRetido");
  }
  // With the INSS and discounts the invoice holds now: the other taxes are read later.
  v.ValorLiquidoNfse = v.ValorServicos - v.ValorInss - v.ValorIssRetido;
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;

  // One code serves as both the service-list item and the municipal taxation code, and the
  // description looked up for it is copied the same way further down.
  s.ItemListaServico = LerStr(ANo, "CodigoServico");
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  // Breaks are restored before the check for a list, so that check works on the text with its real
  // line breaks.
  s.Discriminacao = RestaurarQuebras(LerStr(ANo, "Discriminacao"));
  VerificarSeConteudoEhLista(s.Discriminacao);
  // A single element fills both municipality fields; the writer sends back
  // MunicipioPrestacaoServico.
  s.CodigoMunicipio = LerStr(ANo, "MunicipioPrestacaoServico");
  s.MunicipioPrestacaoServico = s.CodigoMunicipio;
  s.CodigoTributacaoMunicipio = s.ItemListaServico;
  s.xCodigoTributacaoMunicipio = s.xItemListaServico;
  bool ok = false;
  s.TipoLancamento = StrToTipoLancamento(ok, LerStr(ANo, "TipoLancamento"));
  // The cancelled state follows from the entry type alone: tlCancelado marks the invoice
  // cancelled, and every other type leaves it normal.
  f.SituacaoNfse = s.TipoLancamento == tlCancelado ? snCancelado : snNormal;
}

// Here "Cidade" is stored as read in xMunicipio, and the municipality code is not touched; for an
// RPS, LerRps sets the code from the issuing body.
void TNFSeR_GeisWeb::LerPrestador(const TVexaXmlNode* ANo) {
  if (!ANo) return;
  auto& p = NFSe->Prestador;
  if (const TVexaXmlNode* id = Filho(ANo, "IdentificacaoPrestador")) {
    p.IdentificacaoPrestador.CpfCnpj = LerStr(id, "CnpjCpf");
    p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
  }
  p.RazaoSocial = LerStr(ANo, "RazaoSocial");
  if (const TVexaXmlNode* e = Filho(ANo, "Endereco")) {
    p.Endereco.Endereco = LerStr(e, "Rua");
    p.Endereco.Numero = LerStr(e, "Numero");
    p.Endereco.Bairro = LerStr(e, "Bairro");
    p.Endereco.xMunicipio = LerStr(e, "Cidade");
    p.Endereco.UF = LerStr(e, "Estado");
    p.Endereco.CEP = LerStr(e, "Cep");
  }
  if (const TVexaXmlNode* c = Filho(ANo, "Contato")) {
    p.Contato.Telefone = LerStr(c, "Telefone");
    p.Contato.Email = LerStr(c, "Email");
  }
}

void TNFSeR_GeisWeb::LerTomador(const TVexaXmlNode* ANo) {
  if (!ANo) return;
  auto& t = NFSe->Tomador;
  if (const TVexaXmlNode* id = Filho(ANo, "IdentificacaoTomador")) t.IdentificacaoTomador.CpfCnpj = LerStr(id, "CnpjCpf");
  t.RazaoSocial = LerStr(ANo, "RazaoSocial");
  if (const TVexaXmlNode* e = Filho(ANo, "Endereco")) {
    t.Endereco.Endereco = LerStr(e, "Rua");
    t.Endereco.Numero = LerStr(e, "Numero");
    t.Endereco.Bairro = LerStr(e, "Bairro");
    // The writer puts the municipality code there.
    const std::string cidade = OnlyNumber(LerStr(e, "Cidade"));
    t.Endereco.xMunicipio = cidade;
    // With "1234567" both fields receive the code; a text without digits leaves the code already
    // in the invoice.
    if (!cidade.empty()) t.Endereco.CodigoMunicipio = cidade;
    t.Endereco.UF = LerStr(e, "Estado");
    t.Endereco.CEP = LerStr(e, "Cep");
  }
}

// Fills the invoice's own issuing body for both kinds of document; only LerRps carries the pair on
// to the provider's address.
void TNFSeR_GeisWeb::LerOrgaoGerador(const TVexaXmlNode* ANo) {
  if (!ANo) return;
  NFSe->OrgaoGerador.CodigoMunicipio = LerStr(ANo, "CodigoMunicipio");
  NFSe->OrgaoGerador.Uf = LerStr(ANo, "Uf");
}

void TNFSeR_GeisWeb::LerOutrosImpostos(const TVexaXmlNode* ANo) {
  if (!ANo) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorPis = LerDec(ANo, "Pis");
  v.ValorCofins = LerDec(ANo, "Cofins");
  v.ValorCsll = LerDec(ANo, "Csll");
  v.ValorIr = LerDec(ANo, "Irrf");
  v.ValorInss = LerDec(ANo, "Inss");
  // Summed from the five amounts just read, so it must stay after them: 6.50, 30.00, 110.00, 15.00
  // and 10.00 give 171.50. The ISS withheld is not part of it.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

}  // namespace vexa
