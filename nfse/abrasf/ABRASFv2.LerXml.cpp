/*
 * Fills the invoice from an NFS-e or an RPS, given either as text (LerXml) or as an already parsed
 * node (LerXmlDoNo). Both entries check the preconditions, decide the document type and hand the
 * root to LerDocumento, which clears the invoice and the state of the previous read before
 * branching. From there the group readers look for their own element below the node they are given
 * and leave the invoice as it was when it is absent. LerValoresNfse records what the NFS-e states
 * in FValoresNfse, FDeclaradosNfse and LiquidoDeclarado, and LerValores consults them, so it must
 * run first. The declaration is read late and goes over many of the same fields again, which makes
 * the order of calls decide which value stands.
 */
#include "ABRASFv2.LerXml.hpp"

#include <algorithm>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Undoes an entity still present in the text after reading, so that a name held as "A &amp; B"
// becomes "A & B".
std::string SemAmp(const std::string& s) { return FastStringReplace(s, "&amp;", "&", rfReplaceAll); }

}  // namespace

// ---------------------------------------------------------------- helpers

std::string TNFSeR_ABRASFv2::LerCpfCnpj(const TVexaXmlNode* ANode) const {
  // Cpf takes precedence; Cnpj is looked up only when Cpf is empty. With neither the result is
  // empty, which callers store as it is.
  const TVexaXmlNode* g = Filho(ANode, "CpfCnpj");
  std::string r = LerStr(g, "Cpf");
  if (r.empty()) r = LerStr(g, "Cnpj");
  return r;
}

// Derives the retained ISS, the federal retentions and the net amount from values already read, so
// it must run after the amounts and IssRetido are in place. MoverIssRetido is true for an NFS-e
// and false for an RPS.
void TNFSeR_ABRASFv2::CalcularRetencoes(TValores& v, bool MoverIssRetido) {
  // Retained ISS is owed by the taker: in an NFS-e it leaves ValorIss.
  if (v.IssRetido == stRetencao) {
    // The copy has to come before the zeroing. With a retained ValorIss of 50, an NFS-e ends with
    // ValorIssRetido 50 and ValorIss 0, while an RPS keeps 50 in both.
    v.ValorIssRetido = v.ValorIss;
    if (MoverIssRetido) v.ValorIss = 0;
  } else {
    // Clears an amount that may remain from an earlier pass over the same values.
    v.ValorIssRetido = 0;
  }
  // The callers give the total of the note by their own rows.
  SomarRetencoesFederais(v);
  // Runs last because the retentions must be settled first. The flag tells it whether the document
  // itself stated a net amount, which a zero value alone could not show.
  CompletarLiquido(v, LiquidoDeclarado);
}

// Shared by the provider and taker addresses. The state found through the municipality code goes
// into xUF and not into the address, so each caller decides when to use it.
void TNFSeR_ABRASFv2::LerEnderecoComum(const TVexaXmlNode* no, TEndereco& e, std::string& xUF) {
  e.Endereco = LerStr(no, "Endereco");
  // Some layouts name the street "Logradouro"; it is read only when "Endereco" gave nothing.
  if (e.Endereco.empty()) e.Endereco = LerStr(no, "Logradouro");
  e.Numero = LerStr(no, "Numero");
  e.Complemento = LerStr(no, "Complemento");
  e.Bairro = LerStr(no, "Bairro");
  e.CodigoMunicipio = LerStr(no, "CodigoMunicipio");
  e.UF = LerStr(no, "Uf");
  e.CEP = LerStr(no, "Cep");
  // An empty or non-numeric code is looked up as 0. The lookup gives the municipality's name and,
  // through xUF, its state.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), xUF);
}

// ---------------------------------------------------------------- entry

void TNFSeR_ABRASFv2::PrepararLeitura(bool ATexto) {
  // The text is required only by the entry that parses it; LerXmlDoNo passes false because its
  // tree already exists.
  if (ATexto && Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // The code conversions of the group readers go through the provider.
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ABRASFv2.LerXml: NFSe ou provedor não informado");

  LerParamsTabIni(true);
}

// Tells whether ValoresNfse gave a usable value for this exact tag. For an RPS the list stays
// empty, so the answer is false and the service group supplies the values.
bool TNFSeR_ABRASFv2::DeclaradoNaNfse(std::string_view ANome) const {
  return std::find(FDeclaradosNfse.begin(), FDeclaradosNfse.end(), ANome) != FDeclaradosNfse.end();
}

bool TNFSeR_ABRASFv2::LerDocumento(const TVexaXmlNode* root) {
  // The invoice and the reader's own state are reset together, so that an object used for a second
  // document carries nothing over from the first.
  NFSe->Clear();
  LiquidoDeclarado = false;
  FDeclaradosNfse.clear();
  // This pointer refers to a node inside the tree being read and does not own it. Left set, it
  // would have the next document compared with a node of the previous one.
  FValoresNfse = nullptr;
  // Set after Clear so that clearing cannot undo it.
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(root) : LerXmlRps(root);
}

bool TNFSeR_ABRASFv2::LerXml() {
  PrepararLeitura();
  // The text is normalised before the type test and the parsing, so both work on the same form.
  Arquivo = NormatizarXml(Arquivo);
  tpXML = TipodeXMLLeitura(Arquivo) ? txmlNFSe : txmlRPS;

  // The root comes from this object, which therefore has to stay in scope until LerDocumento
  // returns.
  const TDocumentoLido lido(*this);
  return LerDocumento(lido.Raiz());
}

// Reads a node the caller already holds: no text is needed or normalised, and the type is decided
// from the node itself. The caller's tree must outlive the call.
bool TNFSeR_ABRASFv2::LerXmlDoNo(const TVexaXmlNode& ANo) {
  PrepararLeitura(false);
  tpXML = TipodeXMLDoNo(ANo) ? txmlNFSe : txmlRPS;
  return LerDocumento(&ANo);
}

// ---------------------------------------------------------------- dates and codes

TDateTime TNFSeR_ABRASFv2::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataHora", tcDatHor);
}
TDateTime TNFSeR_ABRASFv2::LerDataHora(const TVexaXmlNode* ANode) { return LerData(ANode, "DataHora", tcDatHor); }
TDateTime TNFSeR_ABRASFv2::LerDataEmissao(const TVexaXmlNode* ANode) { return LerData(ANode, "DataEmissao", tcDatHor); }
TDateTime TNFSeR_ABRASFv2::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", tcDatHor);
}
// Read as a date without time, unlike the issue and cancellation dates above, which use the date
// and time format.
TDateTime TNFSeR_ABRASFv2::LerCompetencia(const TVexaXmlNode* ANode) { return LerData(ANode, "Competencia", tcDat); }
int TNFSeR_ABRASFv2::LerCodigoPaisServico(const TVexaXmlNode* ANode) { return LerInt(ANode, "CodigoPais"); }
int TNFSeR_ABRASFv2::LerCodigoPaisTomador(const TVexaXmlNode* ANode) { return LerInt(ANode, "CodigoPais"); }

// ---------------------------------------------------------------- NFS-e

bool TNFSeR_ABRASFv2::LerXmlNfse(const TVexaXmlNode* ANode) {
  // A null root counts as read: the result is true and the invoice stays as LerDocumento cleared
  // it.
  if (!ANode) return true;
  // Both wrappers are optional. With a root holding "Nfse" the search finds it directly; with
  // "Nfse" itself as root neither lookup succeeds and the root is used, so LerInfNfse finds
  // "InfNfse" below it in both cases.
  const TVexaXmlNode* container = Filho(ANode, "tcCompNfse");
  if (!container) container = ANode;
  const TVexaXmlNode* nfse = Filho(container, "Nfse");
  if (!nfse) nfse = ANode;
  LerInfNfse(nfse);
  // Cancellation and substitution are sought among the root's own children only.
  LerNfseCancelamento(ANode);
  LerNfseSubstituicao(ANode);
  LerCampoLink();
  return true;
}

void TNFSeR_ABRASFv2::LerInfNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "InfNfse");
  if (!no) return;
  TNFSe& n = *NFSe;
  auto& prov = *FPAOwner();

  const std::string& Identificador = prov.GetConfigGeral().Identificador;
  // The attribute's name comes from the provider's configuration. When none is configured the ID
  // stays empty and no attribute is looked up.
  n.infNFSe.ID = Identificador.empty() ? std::string() : ObterConteudoTag(no->Attributes().Items(Identificador));
  n.Numero = LerStr(no, "Numero");
  n.CodigoVerificacao = LerStr(no, "CodigoVerificacao");
  n.DataEmissao = LerDataEmissao(no);
  n.NfseSubstituida = LerStr(no, "NfseSubstituida");
  n.OutrasInformacoes = RestaurarQuebras(LerStr(no, "OutrasInformacoes"));
  n.InformacoesComplementares = RestaurarQuebras(LerStr(no, "InformacoesComplementares"));
  n.Link = LerLink(no, "UrlNfse");
  n.Competencia = LerCompetencia(no);
  bool ok;
  // Read before the service group because LerValores and LerServico ask for "IssRetido" only while
  // this is still stNenhum.
  n.Servico.Valores.IssRetido = prov.StrToSituacaoTributaria(ok, LerStr(no, "IssRetido"));
  // "LinkNota" is the second choice, tried only when "UrlNfse" gave no link.
  if (n.Link.empty()) n.Link = LerLink(no, "LinkNota");

  // Must precede LerServico and the declaration: LerValores relies on the tags recorded here to
  // know which amounts it may replace.
  LerValoresNfse(no);
  n.DescricaoCodigoTributacaoMunicipio = LerStr(no, "DescricaoCodigoTributacaoMunicípio");
  n.ValorCredito = LerDec(no, "ValorCredito");
  LerIdentificacaoRps(no);
  LerServico(no);
  LerTomadorServico(no);
  LerPrestadorServico(no);
  // Covers layouts that put the provider's address directly below InfNfse. Coming after
  // LerPrestadorServico, it replaces the address found in the provider group.
  LerEnderecoPrestadorServico(no, "EnderecoPrestadorServico");
  LerOrgaoGerador(no);
  // Read after the NFS-e's own groups. Its readers overwrite the service and taker fields they
  // find, but keep the amounts ValoresNfse stated and a Competencia already set.
  LerDeclaracaoPrestacaoServico(no);

  n.ChaveAcesso = LerStr(no, "ChaveAcesso");
  // Without an access key of its own, the note is identified by the ID attribute read above.
  if (n.ChaveAcesso.empty()) n.ChaveAcesso = n.infNFSe.ID;
  // The last resort for the RPS number, so it waits until both IdentificacaoRps and the
  // declaration have had their chance.
  if (n.IdentificacaoRps.Numero.empty()) n.IdentificacaoRps.Numero = LerStr(no, "NumeroRps");
}

void TNFSeR_ABRASFv2::LerValoresNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "ValoresNfse");
  if (!no) return;
  auto& vn = NFSe->ValoresNfse;
  auto& v = NFSe->Servico.Valores;

  // What the NFS-e states here stands, a 0 included: the service group (the RPS's
  // declaration) gives only what it leaves unstated (LerValores).
  FValoresNfse = no;
  // Records the tags that carry a value, not those that are non-zero. A ValorPis stated as 0 is
  // listed and blocks a 5.00 in the service group, while an empty ValorPis is not listed and lets
  // it through.
  for (const char* tag : {"BaseCalculo", "Aliquota", "ValorIss", "AliquotaIr", "AliquotaInss", "AliquotaPis",
                          "AliquotaCofins", "AliquotaCsll", "AliquotaCpp", "ValorIr", "ValorInss", "ValorPis",
                          "ValorCofins", "ValorCsll", "ValorCpp"})
    if (ValorDeclarado(no, tag)) FDeclaradosNfse.push_back(tag);
  vn.BaseCalculo = LerDec(no, "BaseCalculo");
  // Rates are read with four decimals and then normalised, the same treatment LerValores gives the
  // service group's rate.
  vn.Aliquota = NormatizarAliquota(LerDec(no, "Aliquota", tcDe4));
  vn.ValorIss = LerDec(no, "ValorIss");
  vn.ValorLiquidoNfse = LerDec(no, "ValorLiquidoNfse");
  // Keeps the fact that a net amount was stated apart from the amount, so LerValores knows whether
  // it may take the service group's.
  LiquidoDeclarado = TemValor(no, "ValorLiquidoNfse");

  v.AliquotaIr = LerDec(no, "AliquotaIr");
  v.AliquotaInss = LerDec(no, "AliquotaInss");
  v.AliquotaPis = LerDec(no, "AliquotaPis");
  v.AliquotaCofins = LerDec(no, "AliquotaCofins");
  v.AliquotaCsll = LerDec(no, "AliquotaCsll");
  v.AliquotaCpp = LerDec(no, "AliquotaCpp");
  v.ValorIr = LerDec(no, "ValorIr");
  v.ValorInss = LerDec(no, "ValorInss");
  v.ValorPis = LerDec(no, "ValorPis");
  v.ValorCofins = LerDec(no, "ValorCofins");
  v.ValorCsll = LerDec(no, "ValorCsll");
  v.ValorCpp = LerDec(no, "ValorCpp");

  // The NFS-e's figures are copied into the service values because CalcularRetencoes works only on
  // those.
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIss = vn.ValorIss;
  v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
  // Provisional: the service group's own amount replaces it when stated.
  v.ValorServicos = v.ValorLiquidoNfse;
}

// ---------------------------------------------------------------- service

void TNFSeR_ABRASFv2::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Servico");
  if (!no) return;
  // An optional wrapper: when present, the fields are sought inside it, otherwise directly below
  // "Servico".
  if (const TVexaXmlNode* dados = Filho(no, "tcDadosServico")) no = dados;
  TNFSe& n = *NFSe;
  auto& s = n.Servico;
  auto& v = s.Valores;
  auto& prov = *FPAOwner();
  bool ok;

  // Comes first because the retentions and the total at the end of this method are computed from
  // what it reads.
  LerValores(no);

  std::string codigo = LerStr(no, "ItemListaServico");
  // Without a service list item, the digits of the municipal code stand in for it; "1.05" would be
  // passed on as "105" to be normalised below.
  if (codigo.empty()) codigo = OnlyNumber(LerStr(no, "CodigoTributacaoMunicipio"));

  const std::string resp = LerStr(no, "ResponsavelRetencao");
  // An empty element means nobody was named as responsible, so it gets rtNenhum without going
  // through the provider's conversion.
  s.ResponsavelRetencao = resp.empty() ? rtNenhum : prov.StrToResponsavelRetencao(ok, resp);

  s.ItemListaServico = NormatizarItemListaServico(codigo);
  // The description is looked up with the normalised code, so this has to follow the line above.
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.CodigoCnae = LerStr(no, "CodigoCnae");
  s.CodigoTributacaoMunicipio = LerStr(no, "CodigoTributacaoMunicipio");
  s.CodigoNBS = LerStr(no, "CodigoNbs");

  s.Discriminacao = RestaurarQuebras(LerStr(no, "Discriminacao"));
  VerificarSeConteudoEhLista(s.Discriminacao);

  s.CodigoMunicipio = LerStr(no, "CodigoMunicipio");
  // The element "MunicipioPrestacaoServico" is taken as a municipality code here, whereas the
  // invoice field of that name receives the municipality's name on the next line.
  if (s.CodigoMunicipio.empty()) s.CodigoMunicipio = LerStr(no, "MunicipioPrestacaoServico");
  s.MunicipioPrestacaoServico = NomeMunicipioUFCatalogo(StrToIntDef(s.CodigoMunicipio, 0));

  s.CodigoPais = LerCodigoPaisServico(no);
  s.ExigibilidadeISS = prov.StrToExigibilidadeISS(ok, LerStr(no, "ExigibilidadeISS"));
  s.IdentifNaoExigibilidade = LerStr(no, "IdentifNaoExigibilidade");

  s.MunicipioIncidencia = LerInt(no, "MunicipioIncidencia");
  s.xMunicipioIncidencia = NomeMunicipioUFCatalogo(s.MunicipioIncidencia);
  s.NumeroProcesso = LerStr(no, "NumeroProcesso");

  // The last place searched for the retention: first InfNfse, then "Valores", then the service
  // group itself. A value found earlier is kept.
  if (v.IssRetido == stNenhum) v.IssRetido = prov.StrToSituacaoTributaria(ok, LerStr(no, "IssRetido"));

  CalcularRetencoes(v, tpXML != txmlRPS);
  // The total of the note takes off both discounts and adds the tourism tax; retentions play no
  // part. Services of 1000 with discounts of 10 and 20 and a tax of 5 give 975.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado + v.ValorTaxaTurismo;
  // Taken after the last chance to set IssRetido, so the text agrees with the final value.
  n.TipoRecolhimento = prov.SituacaoTributariaDescricao(v.IssRetido);
}

// Merges the service group's amounts with those of ValoresNfse. For an NFS-e the latter must
// already be read; for an RPS nothing is recorded there and all of them come from this group.
void TNFSeR_ABRASFv2::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Valores");
  if (!no) return;
  auto& v = NFSe->Servico.Valores;
  auto& prov = *FPAOwner();
  bool ok;
  // Rows ValoresNfse states (a 0 included) keep what it gave; the others are the service
  // group's (the RPS's declaration, another fact): an element of ValoresNfse left empty or
  // holding a text that is no number is told with the amount taken from here.
  auto seZero = [&](double& alvo, const char* tag, TVexaTipoCampo tipo = tcDe2) {
    // Despite the lambda's name, the test is whether ValoresNfse stated the tag and not whether
    // the target is zero. A stated 0 therefore survives.
    if (DeclaradoNaNfse(tag)) return;
    alvo = LerDec(no, tag, tipo);
    const std::string outro = std::string("Valores/") + tag;
    // This branch needs a non-zero amount taken from here and an element that exists in
    // ValoresNfse without a usable value. A tag simply absent there goes to the other call.
    if (alvo != 0 && Filho(FValoresNfse, tag) && !TemValor(FValoresNfse, tag))
      AlertarValorTomado(FValoresNfse, tag, "", outro, alvo, tipo);
    else
      ValorTomadoDeOutroElemento("ValoresNfse", tag, outro, alvo, tipo);
  };
  auto simNao = [&](const char* tag) { return prov.StrToSimNao(ok, LerStr(no, tag)); };

  // An amount of services that the group does not state is the net amount ValoresNfse
  // gave: another fact, so an empty or unreadable text of it is told with the amount
  // taken. A stated 0 stays 0.
  v.ValorServicos =
      LerDecSenao(no, "ValorServicos", "ValoresNfse/ValorLiquidoNfse", [&v] { return v.ValorLiquidoNfse; });
  v.ValorDeducoes = LerDec(no, "ValorDeducoes");
  seZero(v.AliquotaPis, "AliquotaPis");
  // The retention flags are read from this group without asking ValoresNfse, since LerValoresNfse
  // reads no such flags.
  v.RetidoPis = simNao("RetidoPis");
  seZero(v.ValorPis, "ValorPis");
  seZero(v.AliquotaCofins, "AliquotaCofins");
  v.RetidoCofins = simNao("RetidoCofins");
  seZero(v.ValorCofins, "ValorCofins");
  seZero(v.AliquotaInss, "AliquotaInss");
  v.RetidoInss = simNao("RetidoInss");
  seZero(v.ValorInss, "ValorInss");
  seZero(v.AliquotaIr, "AliquotaIr");
  v.RetidoIr = simNao("RetidoIr");
  seZero(v.ValorIr, "ValorIr");
  seZero(v.AliquotaCsll, "AliquotaCsll");
  v.RetidoCsll = simNao("RetidoCsll");
  seZero(v.ValorCsll, "ValorCsll");
  seZero(v.ValorIss, "ValorIss");
  seZero(v.AliquotaCpp, "AliquotaCpp");
  v.RetidoCpp = simNao("RetidoCpp");
  seZero(v.ValorCpp, "ValorCpp");
  v.OutrasRetencoes = LerDec(no, "OutrasRetencoes");
  v.ValorTotalTributos = LerDec(no, "ValorTotTributos");

  auto& vn = NFSe->ValoresNfse;
  // A base that ValoresNfse did not state is copied back into it, so both places hold the same
  // base.
  if (!DeclaradoNaNfse("BaseCalculo")) {
    seZero(v.BaseCalculo, "BaseCalculo");
    vn.BaseCalculo = v.BaseCalculo;
  }
  // Copied before CalcularRetencoes runs, so ValoresNfse keeps the full ISS even when a retained
  // amount is then moved out of the service's ValorIss.
  if (!DeclaradoNaNfse("ValorIss")) vn.ValorIss = v.ValorIss;
  // The service's rate only: ValoresNfse's stays as it read.
  if (!DeclaradoNaNfse("Aliquota")) v.Aliquota = LerDec(no, "Aliquota", tcDe4);
  // A rate that came from ValoresNfse was normalised there already, so this relies on a second
  // pass leaving it unchanged.
  v.Aliquota = NormatizarAliquota(v.Aliquota);
  // The net amount of ValoresNfse has priority. Only when it gave none is this group's taken, and
  // the flag is then raised so that CalcularRetencoes treats it as stated.
  if (!LiquidoDeclarado && TemValor(no, "ValorLiquidoNfse")) {
    v.ValorLiquidoNfse = LerDec(no, "ValorLiquidoNfse");
    vn.ValorLiquidoNfse = v.ValorLiquidoNfse;
    LiquidoDeclarado = true;
  }
  v.DescontoCondicionado = LerDec(no, "DescontoCondicionado");
  v.DescontoIncondicionado = LerDec(no, "DescontoIncondicionado");
  if (v.IssRetido == stNenhum) v.IssRetido = prov.StrToSituacaoTributaria(ok, LerStr(no, "IssRetido"));
  // A tourism tax already held is kept; "ValorTTS" is read only while the field is 0.
  if (v.ValorTaxaTurismo == 0) v.ValorTaxaTurismo = LerDec(no, "ValorTTS");
}

// Without a list the lookup gives null, and LerServicos returns at once.
void TNFSeR_ABRASFv2::LerListaServicos(const TVexaXmlNode* ANode) { LerServicos(Filho(ANode, "ListaServicos")); }

void TNFSeR_ABRASFv2::LerServicos(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& n = *NFSe;
  auto& s = n.Servico;
  auto& v = s.Valores;
  auto& prov = *FPAOwner();
  bool ok;
  const TVexaXmlNodeArray entradas = Filhos(ANode, "Servico");
  // Every "Servico" entry becomes one new item, even when it has no "Valores"; its amounts then
  // keep the item's initial values.
  for (const TVexaXmlNode* e : entradas) {
    auto* item = s.ItemServico.New();
    // An entry carries no quantity, so it counts as one unit: ValorServicos 300 gives a unit price
    // of 300 and a total of 300.
    item->Quantidade = 1;
    if (const TVexaXmlNode* val = Filho(e, "Valores")) {
      item->ValorUnitario = LerDec(val, "ValorServicos");
      item->ValorDeducoes = LerDec(val, "ValorDeducoes");
      item->ValorISS = LerDec(val, "ValorIss");
      item->Aliquota = NormatizarAliquota(LerDec(val, "Aliquota", tcDe4));
      item->BaseCalculo = LerDec(val, "BaseCalculo");
      item->ValorTotal = item->Quantidade * item->ValorUnitario;
    }
    item->ItemListaServico = NormatizarItemListaServico(LerStr(e, "ItemListaServico"));
    item->CodigoCnae = LerStr(e, "CodigoCnae");
    item->Descricao = RestaurarQuebras(LerStr(e, "Discriminacao"));

    // The entry's service-level fields overwrite earlier ones: the last entry wins.
    s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
    s.CodigoTributacaoMunicipio = LerStr(e, "CodigoTributacaoMunicipio");
    s.CodigoNBS = LerStr(e, "CodigoNbs");
    s.CodigoMunicipio = LerStr(e, "CodigoMunicipio");
    s.CodigoPais = LerInt(e, "CodigoPais");
    s.ExigibilidadeISS = prov.StrToExigibilidadeISS(ok, LerStr(e, "ExigibilidadeISS"));
    s.MunicipioIncidencia = LerInt(e, "MunicipioIncidencia");
    s.NumeroProcesso = LerStr(e, "NumeroProcesso");
    s.InfAdicional = LerStr(e, "InfAdicional");
    // Unlike LerServico, this replaces a retention already read, so the list takes precedence over
    // what InfNfse said.
    v.IssRetido = prov.StrToSituacaoTributaria(ok, LerStr(e, "IssRetido"));

    CalcularRetencoes(v, tpXML != txmlRPS);
    v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  }
}

// ---------------------------------------------------------------- provider

void TNFSeR_ABRASFv2::LerPrestadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "PrestadorServico");
  if (!no) no = Filho(ANode, "Prestador");
  if (!no) return;
  auto& p = NFSe->Prestador;
  LerIdentificacaoPrestador(no);
  p.RazaoSocial = SemAmp(LerStr(no, "RazaoSocial"));
  p.NomeFantasia = LerStr(no, "NomeFantasia");
  LerEnderecoPrestadorServico(no, "Endereco");
  LerContatoPrestador(no);
}

// The provider group of a declaration yields identification only; address and contact from the
// NFS-e's provider group are left alone.
void TNFSeR_ABRASFv2::LerPrestador(const TVexaXmlNode* ANode) { LerIdentificacaoPrestador(Filho(ANode, "Prestador")); }

void TNFSeR_ABRASFv2::LerIdentificacaoPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoPrestador");
  // Some layouts put the document and registration directly in the provider group, so the group
  // itself is searched when the inner element is absent.
  if (!no) no = ANode;
  auto& p = NFSe->Prestador;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(no, "Cnpj");
  // A direct "Cnpj" element is tried first, then the "CpfCnpj" group, which can also hold a Cpf.
  if (p.IdentificacaoPrestador.CpfCnpj.empty()) p.IdentificacaoPrestador.CpfCnpj = LerCpfCnpj(no);
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(no, "InscricaoMunicipal");
  // Fills a gap only, so a declaration read later cannot replace the name taken from the NFS-e.
  if (p.RazaoSocial.empty()) p.RazaoSocial = SemAmp(LerStr(no, "RazaoSocial"));
}

void TNFSeR_ABRASFv2::LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) {
  // The tag is a parameter because the same address occurs as "EnderecoPrestadorServico" below
  // InfNfse and as "Endereco" inside the provider group.
  const TVexaXmlNode* no = Filho(ANode, aTag.c_str());
  if (!no) return;
  auto& e = NFSe->Prestador.Endereco;
  std::string uf;
  LerEnderecoComum(no, e, uf);
  e.CodigoPais = LerInt(no, "CodigoPais");
  // The document's own state wins; the one derived from the municipality code is used only when
  // "Uf" is empty.
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_ABRASFv2::LerContatoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Contato");
  if (!no) return;
  NFSe->Prestador.Contato.Telefone = LerStr(no, "Telefone");
  NFSe->Prestador.Contato.Email = LerStr(no, "Email");
}

// ---------------------------------------------------------------- taker

void TNFSeR_ABRASFv2::LerTomadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "TomadorServico");
  // The group's name varies with the layout version, so both names are accepted, "TomadorServico"
  // first.
  if (!no) no = Filho(ANode, "Tomador");
  if (!no) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = SemAmp(LerStr(no, "RazaoSocial"));
  t.IdentificacaoTomador.Nif = LerStr(no, "NifTomador");
  // Follows the name above because the identification supplies a name only when the group had
  // none.
  LerIdentificacaoTomador(no);
  LerEnderecoTomador(no);
  LerContatoTomador(no);
}

void TNFSeR_ABRASFv2::LerIdentificacaoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoTomador");
  if (!no) return;
  auto& t = NFSe->Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerCpfCnpj(no);
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(no, "InscricaoMunicipal");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(no, "InscricaoEstadual");
  if (t.RazaoSocial.empty()) t.RazaoSocial = SemAmp(LerStr(no, "RazaoSocial"));
  // Some layouts carry the address and contact inside the identification; the later
  // read of the taker group overwrites what it finds there.
  LerEnderecoTomador(no);
  LerContatoTomador(no);
}

// Handles the domestic and the foreign form in one pass. They are not exclusive: if both exist,
// the foreign one runs second and has the last word on the country.
void TNFSeR_ABRASFv2::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  auto& e = NFSe->Tomador.Endereco;
  if (const TVexaXmlNode* no = Filho(ANode, "Endereco")) {
    std::string uf;
    LerEnderecoComum(no, e, uf);
    e.CodigoPais = LerCodigoPaisTomador(no);
    if (e.UF.empty()) e.UF = uf;
    // An address abroad without state (the 2.03 form) is marked foreign as the writer knows it.
    if (e.UF.empty() && OnlyNumber(e.CodigoMunicipio) == "9999999") e.UF = "EX";
  }
  if (const TVexaXmlNode* ext = Filho(ANode, "EnderecoExterior")) {
    const std::string completo = LerStr(ext, "EnderecoCompletoExterior");
    // The foreign form has the whole address in one text, so it all goes into the street field. An
    // empty text keeps what was there.
    if (!completo.empty()) e.Endereco = completo;
    e.CodigoPais = LerCodigoPaisTomador(ext);
    // "EX" is the mark by which the writer recognises a taker abroad. A code of 0 or 1058 leaves
    // the state untouched; any other positive code overwrites it.
    if (e.CodigoPais > 0 && e.CodigoPais != 1058) e.UF = "EX";
  }
}

void TNFSeR_ABRASFv2::LerContatoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Contato");
  if (!no) return;
  NFSe->Tomador.Contato.Telefone = LerStr(no, "Telefone");
  NFSe->Tomador.Contato.Email = LerStr(no, "Email");
}

// ---------------------------------------------------------------- intermediary, work, issuing body

void TNFSeR_ABRASFv2::LerIntermediarioServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Intermediario");
  if (!no) return;
  LerIdentificacaoIntermediario(no);
  NFSe->Intermediario.RazaoSocial = LerStr(no, "RazaoSocial");
  // The writer emits this municipality only for versions 2.03 and 2.04, so its absence in other
  // documents is normal.
  NFSe->Intermediario.CodigoMunicipio = LerStr(no, "CodigoMunicipio");
}

void TNFSeR_ABRASFv2::LerIdentificacaoIntermediario(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoIntermediario");
  if (!no) return;
  NFSe->Intermediario.Identificacao.CpfCnpj = LerCpfCnpj(no);
  NFSe->Intermediario.Identificacao.InscricaoMunicipal = LerStr(no, "InscricaoMunicipal");
}

void TNFSeR_ABRASFv2::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "ConstrucaoCivil");
  if (!no) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(no, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(no, "Art");
}

void TNFSeR_ABRASFv2::LerOrgaoGerador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "OrgaoGerador");
  if (!no) return;
  NFSe->OrgaoGerador.CodigoMunicipio = LerStr(no, "CodigoMunicipio");
  NFSe->OrgaoGerador.Uf = LerStr(no, "Uf");
}

// ---------------------------------------------------------------- declaration

void TNFSeR_ABRASFv2::LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "DeclaracaoPrestacaoServico");
  // Inside an NFS-e the declaration may appear under either name; "Rps" is tried only when the
  // first is missing.
  if (!no) no = Filho(ANode, "Rps");
  if (!no) return;
  LerInfDeclaracaoPrestacaoServico(no);
}

void TNFSeR_ABRASFv2::LerInfDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  const TVexaXmlNode* no = Filho(ANode, "InfDeclaracaoPrestacaoServico");
  // Some layouts wrap the declaration once more ("tcDeclaracaoPrestacaoServico").
  if (!no) no = Filho(Filho(ANode, "tcDeclaracaoPrestacaoServico"), "InfDeclaracaoPrestacaoServico");
  // Reached when the node is already the declaration, as with an RPS document whose root is
  // InfDeclaracaoPrestacaoServico.
  if (!no) no = ANode;
  TNFSe& n = *NFSe;
  auto& prov = *FPAOwner();
  bool ok;

  LerRps(no);
  // A Competencia read from the NFS-e stands. For an RPS it is still 0 after the clearing, so the
  // declaration's is used.
  if (n.Competencia == 0) n.Competencia = LerCompetencia(no);
  // The list comes before the single service: if both are present, LerServico overwrites the codes
  // and municipality the last list entry left.
  LerListaServicos(no);
  LerServico(no);
  LerPrestador(no);
  LerTomadorServico(no);
  LerIntermediarioServico(no);
  LerConstrucaoCivil(no);

  n.RegimeEspecialTributacao = prov.StrToRegimeEspecialTributacao(ok, LerStr(no, "RegimeEspecialTributacao"));
  const std::string natureza = LerStr(no, "NaturezaOperacao");
  // An absent nature of operation becomes noNenhum directly, so the conversion never sees an empty
  // text.
  n.NaturezaOperacao = natureza.empty() ? noNenhum : StrToNaturezaOperacao(ok, natureza);
  n.OptanteSimplesNacional = prov.StrToSimNao(ok, LerStr(no, "OptanteSimplesNacional"));
  n.IncentivadorCultural = prov.StrToSimNao(ok, LerStr(no, "IncentivoFiscal"));
  n.DataPagamento = LerData(no, "DataPagamento", tcDat);

  auto quebras = [&](const std::string& s) {
    // Escaped "br" marks are turned into line breaks before the usual restoring: "a&lt;br&gt;b"
    // ends up as two lines.
    return RestaurarQuebras(FastStringReplace(s, "&lt;br&gt;", QuebraDeLinha(), rfReplaceAll));
  };
  // Both texts from the NFS-e have priority; the declaration's are used only where those were
  // empty.
  if (n.InformacoesComplementares.empty()) n.InformacoesComplementares = quebras(LerStr(no, "InformacoesComplementares"));
  if (n.OutrasInformacoes.empty()) n.OutrasInformacoes = quebras(LerStr(no, "OutrasInformacoes"));
}

void TNFSeR_ABRASFv2::LerRps(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  const TVexaXmlNode* no = Filho(ANode, "Rps");
  // The inner "Rps" is optional. Without it the identification, date and status are sought in the
  // declaration itself.
  if (!no) no = ANode;
  TNFSe& n = *NFSe;
  bool ok;
  LerIdentificacaoRps(no);
  n.DataEmissaoRps = LerDataEmissaoRps(no);
  n.StatusRps = FPAOwner()->StrToStatusRPS(ok, LerStr(no, "Status"));
  // A cancelled RPS marks the invoice cancelled at once. In an NFS-e the cancellation group is
  // read afterwards and may reset this, which LerConfirmacao takes into account.
  if (n.StatusRps == srCancelado) n.SituacaoNfse = snCancelado;
  LerRpsSubstituido(no);
}

void TNFSeR_ABRASFv2::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoRps");
  // Called for InfNfse and again for the RPS. A missing group keeps the earlier identification,
  // while a present one replaces all three fields.
  if (!no) return;
  bool ok;
  auto& id = NFSe->IdentificacaoRps;
  id.Numero = LerStr(no, "Numero");
  id.Serie = LerStr(no, "Serie");
  id.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(no, "Tipo"));
}

void TNFSeR_ABRASFv2::LerRpsSubstituido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "RpsSubstituido");
  if (!no) return;
  bool ok;
  auto& id = NFSe->RpsSubstituido;
  id.Numero = LerStr(no, "Numero");
  id.Serie = LerStr(no, "Serie");
  id.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(no, "Tipo"));
}

// ---------------------------------------------------------------- RPS

bool TNFSeR_ABRASFv2::LerXmlRps(const TVexaXmlNode* ANode) {
  if (!ANode) return true;
  // LerValores and LerServico read the retention only while it is stNenhum, so the field must
  // start from that value whatever Clear left in it.
  NFSe->Servico.Valores.IssRetido = stNenhum;
  // Both a root InfDeclaracaoPrestacaoServico and a root Rps holding one are read.
  LerInfDeclaracaoPrestacaoServico(ANode);
  return true;
}

// ---------------------------------------------------------------- cancellation and substitution

void TNFSeR_ABRASFv2::LerNfseCancelamento(const TVexaXmlNode* ANode) { LerConfirmacao(Filho(ANode, "NfseCancelamento")); }

void TNFSeR_ABRASFv2::LerConfirmacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Confirmacao");
  if (!no) return;
  TNFSe& n = *NFSe;
  n.NfseCancelamento.ID = ObterConteudoTag(no->Attributes().Items("Id"));
  LerPedido(no);
  LerInfConfirmacaoCancelamento(no);
  n.NfseCancelamento.DataHora = LerDataHoraCancelamento(no);
  // LerInfConfirmacaoCancelamento has just set the situation to normal, so a cancelled RPS has to
  // be marked again here, even when no cancellation date was given.
  if (n.NfseCancelamento.DataHora > 0 || n.StatusRps == srCancelado) n.SituacaoNfse = snCancelado;
}

void TNFSeR_ABRASFv2::LerPedido(const TVexaXmlNode* ANode) { LerInfPedidoCancelamento(Filho(ANode, "Pedido")); }

void TNFSeR_ABRASFv2::LerInfPedidoCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "InfPedidoCancelamento");
  if (!no) return;
  LerIdentificacaoNfse(no);
  NFSe->NfseCancelamento.Pedido.CodigoCancelamento = LerStr(no, "CodigoCancelamento");
}

void TNFSeR_ABRASFv2::LerIdentificacaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoNfse");
  if (!no) return;
  auto& id = NFSe->NfseCancelamento.Pedido.IdentificacaoNfse;
  id.Numero = LerStr(no, "Numero");
  id.Cnpj = LerStr(no, "Cnpj");
  // As with the provider, a direct "Cnpj" is preferred and the "CpfCnpj" group is the second
  // choice.
  if (id.Cnpj.empty()) id.Cnpj = LerCpfCnpj(no);
  id.InscricaoMunicipal = LerStr(no, "InscricaoMunicipal");
  id.CodigoMunicipio = LerStr(no, "CodigoMunicipio");
}

void TNFSeR_ABRASFv2::LerInfConfirmacaoCancelamento(const TVexaXmlNode* ANode) {
  TNFSe& n = *NFSe;
  // Set before the lookup, so a confirmation without this element also passes through normal; the
  // line below and LerConfirmacao then raise it to cancelled.
  n.SituacaoNfse = snNormal;
  const TVexaXmlNode* no = Filho(ANode, "InfConfirmacaoCancelamento");
  if (!no) return;
  n.NfseCancelamento.Sucesso = LerBool(no, "Sucesso");
  n.NfseCancelamento.DataHora = LerDataHora(no);
  // The date decides the cancellation. "Sucesso" is stored but does not enter the test.
  if (n.NfseCancelamento.DataHora > 0) n.SituacaoNfse = snCancelado;
}

void TNFSeR_ABRASFv2::LerNfseSubstituicao(const TVexaXmlNode* ANode) { LerSubstituicaoNfse(Filho(ANode, "NfseSubstituicao")); }

void TNFSeR_ABRASFv2::LerSubstituicaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "SubstituicaoNfse");
  if (!no) return;
  // Kept apart from NfseSubstituida, which LerInfNfse takes from the note's own data; this one
  // comes from the substitution group next to the note.
  NFSe->NfseSubstituidora = LerStr(no, "NfseSubstituidora");
}

}  // namespace vexa
