/*
 * Fills the shared NFSe from an invoice or an RPS in this family's layout. For an invoice,
 * LerXmlNfse finds the container and LerInfNfse walks the flat identification fields, then the
 * service, the parties and the remaining groups, while LerValorBR turns each amount into a number.
 * The order matters in two places: the service may replace the invoice's OutrasInformacoes, and
 * the totals are worked out after the amounts have been read. For an RPS, the version 1 reader
 * runs first and LerXmlRps then adds the fields this family keeps elsewhere.
 */
#include "NFSeBrasil.LerXml.hpp"

#include <cmath>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// "yyyymm" as the first day of that month; an empty text gives 0.
TDateTime LerCompetenciaAnoMes(const std::string& ATexto) {
  if (ATexto.empty()) return 0;
  // Copy counts from 1: "202403" splits into "2024" and "03" and gives 1 March 2024. Text that is
  // not numeric raises in StrToInt.
  return EncodeDate(StrToInt(Copy(ATexto, 1, 4)), StrToInt(Copy(ATexto, 5, 2)), 1);
}

}  // namespace

double TNFSeR_NFSeBrasil::LerValorBR(const TVexaXmlNode* ANode, std::string_view Nome, bool* ADeclarado) {
  const std::string declarado = LerStr(ANode, Nome);
  std::string texto = Trim(StringReplace(declarado, "R$", "", rfReplaceAll));
  // With a comma present the dots are grouping: "R$ 1.500,00" becomes "1.500,00" and then
  // "1500,00". Without one the dot stays decimal, so "1.500" reads as 1.5.
  if (texto.find(',') != std::string::npos) texto = StringReplace(texto, ".", "", rfReplaceAll);
  double valor = 0;
  // An empty text counts as read and gives 0, but the flag below stays false for an empty element,
  // which lets LerValores tell an absent amount from a stated zero.
  const bool lido = texto.empty() || TentarStringToFloat(texto, valor);
  if (ADeclarado != nullptr) *ADeclarado = lido && !declarado.empty();
  if (lido) return valor;
  // The alert carries the text as received, before "R$" and the dots were removed.
  AlertarValorIlegivel(ANode, Nome, declarado);
  return 0;
}

bool TNFSeR_NFSeBrasil::LerXmlNfse(const TVexaXmlNode* ANode) {
  // A null node is not a failure: nothing is read and the result is still true.
  if (!ANode) return true;
  const TVexaXmlNode* container = Filho(ANode, "CompNfse");
  if (!container) container = ANode;
  LerInfNfse(Filho(container, "Nfse"));
  // Cancellation and substitution are siblings of Nfse, hence the container and not the invoice
  // node.
  LerNfseCancelamento(container);
  LerNfseSubstituicao(container);
  LerCampoLink();
  return true;
}

void TNFSeR_NFSeBrasil::LerInfNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* inf = Filho(ANode, "InfNfse");
  // Without InfNfse the invoice keeps whatever it already held.
  if (!inf) return;
  auto& p = *FPAOwner();
  bool ok = false;
  NFSe->Numero = LerStr(inf, "Numero");
  NFSe->CodigoVerificacao = LerStr(inf, "CodigoVerificacao");
  NFSe->DataEmissao = LerData(inf, "DataEmissao", tcDatVcto);
  NFSe->NfseSubstituida = LerStr(inf, "NfseSubstituida");
  NFSe->IdentificacaoRps.Numero = LerStr(inf, "NumeroRps");
  // From the RPS just the number and the date are read here; series "1" and type trRPS are fixed
  // values, whatever the RPS was sent with.
  NFSe->IdentificacaoRps.Serie = std::string("1");
  NFSe->IdentificacaoRps.Tipo = trRPS;
  NFSe->DataEmissaoRps = LerData(inf, "DataEmissaoRps", tcDatVcto);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(inf, "NaturezaOperacao"));
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, LerStr(inf, "RegimeEspecialTributacao"));
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, LerStr(inf, "OptanteSimplesNacional"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, LerStr(inf, "IncentivadorCultural"));
  NFSe->Competencia = LerCompetenciaAnoMes(LerStr(inf, "Competencia"));
  // Has to precede LerServico, which replaces this text when the service has its own Observacoes.
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(inf, "OutrasInformacoes"));
  LerServico(inf);
  NFSe->ValorCredito = LerValorBR(inf, "ValorCredito");
  LerPrestadorServico(inf);
  LerTomadorServico(inf);
  LerIntermediarioServico(inf);
  LerOrgaoGerador(inf);
  LerConstrucaoCivil(inf);
}

void TNFSeR_NFSeBrasil::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Servico");
  if (!n) return;
  auto& s = NFSe->Servico;
  LerValores(n);
  s.ItemListaServico = NormatizarItemListaServico(LerStr(n, "ItemListaServico"));
  // The description from the item table wins; the text in the answer is used when the table has
  // none for the code.
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  if (s.xItemListaServico.empty()) s.xItemListaServico = LerStr(n, "DescricaoItemListaServico");
  s.CodigoCnae = LerStr(n, "CodigoCnae");
  s.CodigoTributacaoMunicipio = LerStr(n, "CodigoTributacaoMunicipio");
  s.Discriminacao = RestaurarQuebras(LerStr(n, "Discriminacao"));
  // Works on the description just stored, so it must follow that assignment.
  VerificarSeConteudoEhLista(s.Discriminacao);
  // Presence is tested, not content: an empty Observacoes element also replaces the text
  // LerInfNfse has read.
  if (Filho(n, "Observacoes")) NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(n, "Observacoes"));
  s.CodigoMunicipio = LerStr(n, "CodigoMunicipio");
  const int local = LerInt(n, "MunicipioPrestacaoServico");
  // The name is looked up for a positive code; otherwise MunicipioPrestacaoServico is left as it
  // was. The state returned in uf is not kept.
  if (local > 0) {
    std::string uf;
    s.MunicipioPrestacaoServico = ObterNomeMunicipioUF(local, uf);
  }
}

void TNFSeR_NFSeBrasil::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Valores");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  bool ok = false;
  v.ValorServicos = LerValorBR(n, "ValorServicos");
  v.ValorDeducoes = LerValorBR(n, "ValorDeducoes");
  v.ValorPis = LerValorBR(n, "ValorPIS");
  v.ValorCofins = LerValorBR(n, "ValorCOFINS");
  v.ValorInss = LerValorBR(n, "ValorINSS");
  v.ValorIr = LerValorBR(n, "ValorIR");
  v.ValorCsll = LerValorBR(n, "ValorCSLL");
  // ISSRetido holds a code for the tax situation, unlike ValorISSRetido below, which is an amount.
  v.IssRetido = FPAOwner()->StrToSituacaoTributaria(ok, LerStr(n, "ISSRetido"));
  v.ValorIss = LerValorBR(n, "ValorISS");
  v.OutrasRetencoes = LerValorBR(n, "OutrasRetencoes");
  v.BaseCalculo = LerValorBR(n, "BaseCalculo");
  v.Aliquota = LerValorBR(n, "AliquotaServicos");
  // The net amount the NFS-e states stands, a 0 included; one it does not state (or
  // states in a text that is no number) is computed, and told.
  bool liquidoDeclarado = false;
  // Rounded to four decimals: 1234.56789 times 10000 is 12345678.9, which rounds to 12345679 and
  // gives 1234.5679.
  v.ValorLiquidoNfse = std::round(LerValorBR(n, "ValorLiquidoNFSe", &liquidoDeclarado) * 10000) / 10000;
  v.ValorIssRetido = LerValorBR(n, "ValorISSRetido");
  v.DescontoCondicionado = LerValorBR(n, "ValorDescontoCondicionado");
  v.DescontoIncondicionado = LerValorBR(n, "ValorDescontoIncondicionado");
  // Runs last because it works on the amounts read above; the flag tells it whether the net amount
  // was stated or has to be computed.
  TotalizarValores(v, liquidoDeclarado);
}

void TNFSeR_NFSeBrasil::LerPrestadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "PrestadorServico");
  if (!n) return;
  auto& p = NFSe->Prestador;
  if (const TVexaXmlNode* id = Filho(n, "IdentificacaoPrestador")) {
    // The issuer's document is in an element named CNPJ, while the taker's below is in CpfCnpj.
    p.IdentificacaoPrestador.CpfCnpj = LerStr(id, "CNPJ");
    p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
  }
  p.RazaoSocial = LerStr(n, "RazaoSocial");
  p.NomeFantasia = LerStr(n, "NomeFantasia");
  LerEnderecoPrestadorServico(n, "Endereco");
  LerContatoPrestador(n);
}

void TNFSeR_NFSeBrasil::LerTomadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "TomadorServico");
  if (!n) return;
  auto& t = NFSe->Tomador;
  if (const TVexaXmlNode* id = Filho(n, "IdentificacaoTomador")) {
    t.IdentificacaoTomador.CpfCnpj = LerStr(id, "CpfCnpj");
    t.IdentificacaoTomador.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
    t.IdentificacaoTomador.InscricaoEstadual = LerStr(id, "InscricaoEstadual");
  }
  t.RazaoSocial = LerStr(n, "RazaoSocial");
  LerEnderecoTomador(n);
  LerContatoTomador(n);
}

bool TNFSeR_NFSeBrasil::LerXmlRps(const TVexaXmlNode* ANode) {
  // The version 1 reading goes first so that the assignments below have the last word.
  TNFSeR_ABRASFv1::LerXmlRps(ANode);
  const TVexaXmlNode* inf = Filho(ANode, "InfRps");
  // When a Contato group exists, the values the version 1 reader took stand; the direct elements
  // are read in its absence.
  if (const TVexaXmlNode* tomador = Filho(inf, "Tomador"); tomador && !Filho(tomador, "Contato")) {
    NFSe->Tomador.Contato.Email = LerStr(tomador, "Email");
    NFSe->Tomador.Contato.Telefone = LerStr(tomador, "Telefone");
  }
  // Unlike in LerServico this is unconditional: an RPS without Observacoes ends with an empty
  // OutrasInformacoes.
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(Filho(inf, "Servico"), "Observacoes"));
  return true;
}

}  // namespace vexa
