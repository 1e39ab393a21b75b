/*
 * Turns the XML of one NFS-e or RPS into the fields of NFSe. Both entry points run
 * PrepararLeitura, settle tpXML and pass the root to LerDocumento, which clears the invoice and
 * chooses LerXmlNfse or LerXmlRps. From there the group readers go down the tree and fill the
 * shared NFSe directly instead of returning values. tpXML has to be settled before they run,
 * because LerValores uses it to decide which amounts may be computed. The service, taker,
 * intermediary and construction readers serve both kinds, while cancellation, substitution and
 * issuing body are read only for an NFS-e.
 */
#include "ABRASFv1.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// CNPJ written without its leading zeros (more than 11 digits) gets them back.
std::string CompletarCnpj(const std::string& s) { return LengthNativeString(s) > 11 ? Poem_Zeros(s, 14) : s; }

// The first text of the alternatives that is not empty.
std::string Primeiro(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

}  // namespace

// ATexto switches off only the text check. The invoice and the provider are required either way,
// because the group readers use both pointers without testing them again.
void TNFSeR_ABRASFv1::PrepararLeitura(bool ATexto) {
  if (ATexto && Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // The code conversions of the group readers go through the provider.
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ABRASFv1.LerXml: NFSe ou provedor não informado");
  // Comes after the checks, so a read that cannot go on stops before the parameters are loaded.
  LerParamsTabIni(true);
}

// The kind is stored after Clear so that clearing cannot undo it. The result tells only that the
// tree was walked: a root without the expected group also gives true, with an invoice that has
// little more than its kind.
bool TNFSeR_ABRASFv1::LerDocumento(const TVexaXmlNode* raiz) {
  NFSe->Clear();
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
}

bool TNFSeR_ABRASFv1::LerXml() {
  PrepararLeitura();
  // The normalised text replaces the caller's Arquivo for good, and the kind is then told from
  // that same text.
  Arquivo = NormatizarXml(Arquivo);
  tpXML = TipodeXMLLeitura(Arquivo) ? txmlNFSe : txmlRPS;

  // The root pointer comes from lido, so this object must stay alive until LerDocumento has
  // returned.
  const TDocumentoLido lido(*this);
  return LerDocumento(lido.Raiz());
}

// ANo stands for the root element, and its groups are looked for among its children. For an RPS
// that means passing the parent of "InfRps"; given "InfRps" itself, LerXmlRps finds no such child
// and reads nothing.
bool TNFSeR_ABRASFv1::LerXmlDoNo(const TVexaXmlNode& ANo) {
  PrepararLeitura(false);
  tpXML = TipodeXMLDoNo(ANo) ? txmlNFSe : txmlRPS;
  return LerDocumento(&ANo);
}

void TNFSeR_ABRASFv1::LerEndereco(const TVexaXmlNode* n, TEndereco& e) {
  // The first name wins whenever it has text; the second counts only when the first is absent or
  // empty. The municipality and the state below follow the same rule.
  e.Endereco = Primeiro(LerStr(n, "Endereco"), LerStr(n, "EnderecoDescricao"));
  e.Numero = LerStr(n, "Numero");
  e.Complemento = LerStr(n, "Complemento");
  e.Bairro = LerStr(n, "Bairro");
  e.CodigoMunicipio = Primeiro(LerStr(n, "CodigoMunicipio"), LerStr(n, "Cidade"));
  e.UF = Primeiro(LerStr(n, "Uf"), LerStr(n, "Estado"));
  std::string uf;
  // A code that is absent or not a number is looked up as 0. The call gives back the name and,
  // through uf, the state.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  // The catalogue only fills a gap: a state given in the document is kept even if the catalogue
  // has another for that municipality.
  if (e.UF.empty()) e.UF = uf;
  e.CEP = LerStr(n, "Cep");
}

std::string TNFSeR_ABRASFv1::LerCpfCnpj(const TVexaXmlNode* ANode) const {
  const TVexaXmlNode* cc = Filho(ANode, "CpfCnpj");
  // A person's number goes before a company's. With 12 characters the text gets two zeros in front
  // to reach 14, while a text of 11 characters is returned as it is.
  return CompletarCnpj(Primeiro(LerStr(cc, "Cpf"), LerStr(cc, "Cnpj")));
}

// ---------------------------------------------------------------------------
// Dates

TDateTime TNFSeR_ABRASFv1::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  // Zero stands for "no date found", so each further name is tried only while nothing was read.
  // The last two names differ only in the case of one letter.
  TDateTime r = LerData(ANode, "DataHoraCancelamento", tcDatHor);
  if (r == 0) r = LerData(ANode, "DataHora", tcDatHor);
  if (r == 0) r = LerData(ANode, "Datahora", tcDatHor);
  return r;
}

TDateTime TNFSeR_ABRASFv1::LerDataHora(const TVexaXmlNode* ANode) { return LerData(ANode, "DataHora", tcDatHor); }
TDateTime TNFSeR_ABRASFv1::LerDataEmissao(const TVexaXmlNode* ANode) { return LerData(ANode, "DataEmissao", tcDatHor); }
TDateTime TNFSeR_ABRASFv1::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissaoRps", tcDatHor);
}
TDateTime TNFSeR_ABRASFv1::LerCompetencia(const TVexaXmlNode* ANode) { return LerData(ANode, "Competencia", tcDat); }

// ---------------------------------------------------------------------------
// NFS-e

bool TNFSeR_ABRASFv1::LerXmlNfse(const TVexaXmlNode* ANode) {
  // Without a root the invoice stays as LerDocumento left it, cleared and with its kind set.
  if (!ANode) return true;
  const TVexaXmlNode* container = Filho(ANode, "tcCompNfse");
  // From here container is the element whose children are "Nfse" and the cancellation and
  // substitution groups, which stand beside "Nfse" and not inside it.
  if (!container) container = ANode;
  const TVexaXmlNode* nfse = Filho(container, "Nfse");
  // When there is no "Nfse" child, the root may itself be that element, so "InfNfse" is looked for
  // directly under it.
  LerInfNfse(nfse ? nfse : ANode);
  LerNfseCancelamento(container);
  LerNfseSubstituicao(container);
  // Runs after the groups, when the invoice already holds its number, verification code and any
  // link found by LerInfNfse.
  LerCampoLink();
  return true;
}

void TNFSeR_ABRASFv1::LerInfNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* inf = Filho(ANode, "InfNfse");
  // Only this group is skipped: LerXmlNfse still goes on to the cancellation and the substitution.
  if (!inf) return;
  auto& p = *FPAOwner();
  // The converters report through ok, but the reading goes on whatever they report; the field
  // takes the value the converter returned.
  bool ok = false;

  const std::string& ident = p.GetConfigGeral().Identificador;
  // The name of the identifying attribute comes from the provider's configuration. A provider
  // without one gets an empty ID and no attribute is looked up.
  NFSe->infNFSe.ID = ident.empty() ? std::string() : ObterConteudoTag(inf->Attributes().Items(ident));
  NFSe->Numero = LerStr(inf, "Numero");
  NFSe->Link = Primeiro(LerLink(inf, "LinkVisualizacaoNfse"), LerLink(inf, "LinkPdf"));
  NFSe->CodigoVerificacao = LerStr(inf, "CodigoVerificacao");
  NFSe->DataEmissao = LerDataEmissao(inf);
  NFSe->NfseSubstituida = LerStr(inf, "NfseSubstituida");
  LerIdentificacaoRps(inf);
  NFSe->DataEmissaoRps = LerDataEmissaoRps(inf);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(inf, "NaturezaOperacao"));
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, LerStr(inf, "RegimeEspecialTributacao"));
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, LerStr(inf, "OptanteSimplesNacional"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, LerStr(inf, "IncentivadorCultural"));
  NFSe->Competencia = LerCompetencia(inf);
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(inf, "OutrasInformacoes"));
  LerServico(inf);
  NFSe->ValorCredito = LerDec(inf, "ValorCredito");
  // An NFS-e describes the provider in "PrestadorServico", with name, address and contact, while
  // LerXmlRps uses LerPrestador, which reads the identification alone.
  LerPrestadorServico(inf);
  LerTomadorServico(inf);
  LerIntermediarioServico(inf);
  LerOrgaoGerador(inf);
  LerConstrucaoCivil(inf);
}

void TNFSeR_ABRASFv1::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoRps");
  if (!n) return;
  bool ok = false;
  NFSe->IdentificacaoRps.Numero = LerStr(n, "Numero");
  NFSe->IdentificacaoRps.Serie = LerStr(n, "Serie");
  NFSe->IdentificacaoRps.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(n, "Tipo"));
}

void TNFSeR_ABRASFv1::LerRpsSubstituido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "RpsSubstituido");
  if (!n) return;
  bool ok = false;
  NFSe->RpsSubstituido.Numero = LerStr(n, "Numero");
  NFSe->RpsSubstituido.Serie = LerStr(n, "Serie");
  NFSe->RpsSubstituido.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(n, "Tipo"));
}

// ---------------------------------------------------------------------------
// Service and values

void TNFSeR_ABRASFv1::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Servico");
  if (!n) return;
  auto& s = NFSe->Servico;
  LerValores(n);
  // Normalised first, because the description on the next line is looked up by the normalised
  // code.
  s.ItemListaServico = NormatizarItemListaServico(LerStr(n, "ItemListaServico"));
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.CodigoCnae = LerStr(n, "CodigoCnae");
  s.CodigoTributacaoMunicipio = LerStr(n, "CodigoTributacaoMunicipio");
  s.Discriminacao = RestaurarQuebras(LerStr(n, "Discriminacao"));
  // Looks at the text after RestaurarQuebras has worked on it, not at the raw element.
  VerificarSeConteudoEhLista(s.Discriminacao);

  // The element "MunicipioPrestacaoServico" is read here as a code, whereas the field of the same
  // name receives the catalogue's name for that code two lines below.
  s.CodigoMunicipio = Primeiro(LerStr(n, "CodigoMunicipio"), LerStr(n, "MunicipioPrestacaoServico"));
  s.MunicipioIncidencia = StrToIntDef(s.CodigoMunicipio, 0);
  s.MunicipioPrestacaoServico = NomeMunicipioUFCatalogo(s.MunicipioIncidencia);
  // Only one municipality is read from the service, so the place where it was provided and the
  // place of incidence get the same name.
  s.xMunicipioIncidencia = s.MunicipioPrestacaoServico;
  // The element stands inside "Servico" but its value belongs to the invoice itself, so it is read
  // only when the service group exists.
  NFSe->InformacoesComplementares = RestaurarQuebras(LerStr(n, "InformacoesComplementares"));
  LerItensServico(n);
}

void TNFSeR_ABRASFv1::LerItensServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  // Each "ItensServico" child adds one new item at its turn, so repeated elements give repeated
  // items. A service without such children leaves the list as it was.
  for (const TVexaXmlNode* i : Filhos(ANode, "ItensServico")) {
    auto* item = NFSe->Servico.ItemServico.New();
    item->Descricao = LerStr(i, "Descricao");
    item->Quantidade = LerDec(i, "Quantidade");
    item->ValorUnitario = LerDec(i, "ValorUnitario", tcDe4);
  }
}

void TNFSeR_ABRASFv1::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Valores");
  if (!n) return;
  auto& p = *FPAOwner();
  auto& v = NFSe->Servico.Valores;
  bool ok = false;
  v.ValorServicos = LerDec(n, "ValorServicos");
  v.ValorDeducoes = LerDec(n, "ValorDeducoes");
  v.ValorPis = LerDec(n, "ValorPis");
  v.ValorCofins = LerDec(n, "ValorCofins");
  v.ValorInss = LerDec(n, "ValorInss");
  v.ValorIr = LerDec(n, "ValorIr");
  v.ValorCsll = LerDec(n, "ValorCsll");
  v.IssRetido = p.StrToSituacaoTributaria(ok, LerStr(n, "IssRetido"));
  v.ValorIss = LerDec(n, "ValorIss");
  v.OutrasRetencoes = LerDec(n, "OutrasRetencoes");
  v.BaseCalculo = LerDec(n, "BaseCalculo");
  // The rate is normalised after reading, so the field may differ from the number written in the
  // document.
  v.Aliquota = NormatizarAliquota(LerDec(n, "Aliquota", tcDe4));
  v.ValorLiquidoNfse = LerDec(n, "ValorLiquidoNfse");
  v.ValorIssRetido = LerDec(n, "ValorIssRetido");
  v.DescontoCondicionado = LerDec(n, "DescontoCondicionado");
  v.DescontoIncondicionado = LerDec(n, "DescontoIncondicionado");

  // Computed for both kinds and ahead of the net amount, which subtracts it. With 6.50, 30.00, 0,
  // 15.00 and 10.00 the sum is 61.50; OutrasRetencoes and the ISS are not part of it.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // An RPS keeps the withheld ISS and the net amount it states (the writer writes them
  // as the invoice holds them). An NFS-e keeps the net amount the municipality issued;
  // it is computed only when the NFS-e does not state one.
  if (tpXML != txmlRPS) {
    // A withheld amount other than zero is kept. Otherwise ValorIss is taken, but only when
    // IssRetido is stRetencao. This must come before the net amount, which subtracts the result.
    if (v.ValorIssRetido == 0) v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
    // Asks the document, not the number already read. Example of the computed amount: services
    // 1000.00, federal withholdings 61.50, withheld ISS 50.00 and an unconditional discount of
    // 10.00 give 878.50.
    if (!TemValor(n, "ValorLiquidoNfse"))
      v.ValorLiquidoNfse = v.ValorServicos - v.RetencoesFederais - v.OutrasRetencoes - v.ValorIssRetido -
                           v.DescontoIncondicionado - v.DescontoCondicionado;
  }
  // Takes off the discounts but no withholdings, for both kinds: services of 1000.00 with a
  // discount of 10.00 give 990.00, even where the net amount is lower.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  NFSe->TipoRecolhimento = p.SituacaoTributariaDescricao(v.IssRetido);
}

// ---------------------------------------------------------------------------
// Provider

void TNFSeR_ABRASFv1::LerPrestadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "PrestadorServico");
  if (!n) return;
  LerIdentificacaoPrestador(n);
  // Parsing already undoes one level of escaping, so "&amp;" is still in the text only if the name
  // was escaped twice. "A &amp; B" then becomes "A & B".
  NFSe->Prestador.RazaoSocial = FastStringReplace(LerStr(n, "RazaoSocial"), "&amp;", "&", rfReplaceAll);
  NFSe->Prestador.NomeFantasia = LerStr(n, "NomeFantasia");
  LerEnderecoPrestadorServico(n, "Endereco");
  LerContatoPrestador(n);
}

void TNFSeR_ABRASFv1::LerPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Prestador");
  // Name, address and contact are not touched here, so on the RPS path they keep their cleared
  // values.
  if (n) LerIdentificacaoPrestador(n);
}

void TNFSeR_ABRASFv1::LerIdentificacaoPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoPrestador");
  // Lets one reader serve both shapes: the identification inside its own group, or its elements
  // directly under the provider as LerPrestador passes it.
  if (!n) n = ANode;
  auto& id = NFSe->Prestador.IdentificacaoPrestador;
  // Two places are tried: a "Cnpj" directly in the group, then the "CpfCnpj" group, where the CPF
  // goes first. Both end in the same padding to 14 digits.
  std::string doc = LerStr(n, "Cnpj");
  if (doc.empty()) {
    const TVexaXmlNode* cc = Filho(n, "CpfCnpj");
    doc = Primeiro(LerStr(cc, "Cpf"), LerStr(cc, "Cnpj"));
  }
  id.CpfCnpj = CompletarCnpj(doc);
  id.InscricaoMunicipal = LerStr(n, "InscricaoMunicipal");
}

// The element name is a parameter so that a derived reader can use this one for an address stored
// under another name.
void TNFSeR_ABRASFv1::LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) {
  const TVexaXmlNode* n = Filho(ANode, aTag.c_str());
  if (!n) return;
  auto& e = NFSe->Prestador.Endereco;
  LerEndereco(n, e);
  // LerEndereco leaves the country out, so it is added here for the provider; the taker's address
  // does not get one.
  e.CodigoPais = LerInt(n, "CodigoPais");
}

void TNFSeR_ABRASFv1::LerContatoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Contato");
  if (!n) return;
  NFSe->Prestador.Contato.Telefone = LerStr(n, "Telefone");
  NFSe->Prestador.Contato.Email = LerStr(n, "Email");
}

// ---------------------------------------------------------------------------
// Taker

void TNFSeR_ABRASFv1::LerTomadorServico(const TVexaXmlNode* ANode) {
  // An invoice and an RPS may name the taker differently, so both names are accepted and the first
  // one found is used.
  const TVexaXmlNode* n = FilhoOu(ANode, "TomadorServico", "Tomador");
  if (!n) return;
  LerIdentificacaoTomador(n);
  NFSe->Tomador.RazaoSocial = FastStringReplace(LerStr(n, "RazaoSocial"), "&amp;", "&", rfReplaceAll);
  LerEnderecoTomador(n);
  LerContatoTomador(n);
}

void TNFSeR_ABRASFv1::LerIdentificacaoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoTomador");
  // A taker without identification still has its name, address and contact read by the caller.
  if (!n) return;
  auto& id = NFSe->Tomador.IdentificacaoTomador;
  id.CpfCnpj = LerCpfCnpj(n);
  id.InscricaoMunicipal = LerStr(n, "InscricaoMunicipal");
  id.InscricaoEstadual = LerStr(n, "InscricaoEstadual");
}

void TNFSeR_ABRASFv1::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Endereco");
  if (!n) return;
  LerEndereco(n, NFSe->Tomador.Endereco);
}

void TNFSeR_ABRASFv1::LerContatoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Contato");
  if (!n) return;
  NFSe->Tomador.Contato.Telefone = LerStr(n, "Telefone");
  NFSe->Tomador.Contato.Email = LerStr(n, "Email");
}

// ---------------------------------------------------------------------------
// Intermediary, construction, issuing body

void TNFSeR_ABRASFv1::LerIntermediarioServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IntermediarioServico");
  if (!n) return;
  auto& i = NFSe->Intermediario;
  i.RazaoSocial = LerStr(n, "RazaoSocial");
  // Document and registration stand directly in the intermediary's group, without an
  // identification element around them as the taker has.
  i.Identificacao.CpfCnpj = LerCpfCnpj(n);
  i.Identificacao.InscricaoMunicipal = LerStr(n, "InscricaoMunicipal");
}

void TNFSeR_ABRASFv1::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "ConstrucaoCivil");
  if (!n) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(n, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(n, "Art");
}

void TNFSeR_ABRASFv1::LerOrgaoGerador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "OrgaoGerador");
  if (!n) return;
  NFSe->OrgaoGerador.CodigoMunicipio = LerStr(n, "CodigoMunicipio");
  NFSe->OrgaoGerador.Uf = LerStr(n, "Uf");
}

// ---------------------------------------------------------------------------
// RPS

bool TNFSeR_ABRASFv1::LerXmlRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* inf = Filho(ANode, "InfRps");
  // An RPS without this group is not an error: the result is still true and the invoice stays
  // cleared.
  if (!inf) return true;
  auto& p = *FPAOwner();
  bool ok = false;
  // Unlike LerInfNfse, this path sets neither DataEmissaoRps nor Competencia, so both keep their
  // cleared values.
  LerIdentificacaoRps(inf);
  // The RPS issue date is the invoice's issue date.
  NFSe->DataEmissao = LerDataEmissao(inf);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(inf, "NaturezaOperacao"));
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, LerStr(inf, "RegimeEspecialTributacao"));
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, LerStr(inf, "OptanteSimplesNacional"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, LerStr(inf, "IncentivadorCultural"));
  NFSe->StatusRps = p.StrToStatusRPS(ok, LerStr(inf, "Status"));
  // Written by the families that carry it in the RPS (NrOcorrOutrasInformacoes).
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(inf, "OutrasInformacoes"));
  // The replaced RPS is read only on this path; an NFS-e names the invoice it replaces in
  // NfseSubstituida.
  LerRpsSubstituido(inf);
  LerServico(inf);
  LerPrestador(inf);
  LerTomadorServico(inf);
  LerIntermediarioServico(inf);
  LerConstrucaoCivil(inf);
  return true;
}

// ---------------------------------------------------------------------------
// Cancellation and substitution

void TNFSeR_ABRASFv1::LerNfseCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = FilhoOu(ANode, "NfseCancelamento", "CancelamentoNfse");
  // With no cancellation group SituacaoNfse is not written at all; it becomes snNormal or
  // snCancelado only once the group exists.
  if (n) LerConfirmacao(n);
}

void TNFSeR_ABRASFv1::LerConfirmacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = FilhoOu(ANode, "Confirmacao", "ConfirmacaoCancelamento");
  // Without it, the confirmation's content stands right under the cancellation group (the
  // shape of ISSRio's own manual: "DataHoraCancelamento" directly in "NfseCancelamento").
  if (!n) n = ANode;
  // Stops a null node before LerInfConfirmacaoCancelamento, which sets snNormal even when it finds
  // nothing to read.
  if (!n) return;
  LerPedido(n);
  LerInfConfirmacaoCancelamento(n);
  auto& canc = NFSe->NfseCancelamento;
  // This fallback has to follow LerInfConfirmacaoCancelamento, which resets the status. If no date
  // came from there, one placed directly in the confirmation is tried, and finding it marks the
  // invoice as cancelled.
  if (canc.DataHora == 0) {
    canc.DataHora = LerDataHoraCancelamento(n);
    if (canc.DataHora > 0) NFSe->SituacaoNfse = snCancelado;
  }
}

void TNFSeR_ABRASFv1::LerPedido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Pedido");
  if (n) LerInfPedidoCancelamento(n);
}

void TNFSeR_ABRASFv1::LerInfPedidoCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "InfPedidoCancelamento");
  if (!n) return;
  // The request names the invoice to be cancelled. That identification is kept in the request's
  // own fields, so the number read from "InfNfse" is not overwritten.
  LerIdentificacaoNfse(n);
  NFSe->NfseCancelamento.Pedido.CodigoCancelamento = LerStr(n, "CodigoCancelamento");
}

void TNFSeR_ABRASFv1::LerIdentificacaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoNfse");
  if (!n) return;
  auto& id = NFSe->NfseCancelamento.Pedido.IdentificacaoNfse;
  id.Numero = LerStr(n, "Numero");
  id.Cnpj = LerStr(n, "Cnpj");
  id.InscricaoMunicipal = LerStr(n, "InscricaoMunicipal");
  id.CodigoMunicipio = LerStr(n, "CodigoMunicipio");
}

void TNFSeR_ABRASFv1::LerInfConfirmacaoCancelamento(const TVexaXmlNode* ANode) {
  // Set before the child is looked for, so a cancellation group that holds no confirmation date
  // leaves the invoice as normal.
  NFSe->SituacaoNfse = snNormal;
  const TVexaXmlNode* n = Filho(ANode, "InfConfirmacaoCancelamento");
  if (!n) return;
  auto& canc = NFSe->NfseCancelamento;
  canc.Sucesso = LerBool(n, "Sucesso");
  canc.DataHora = LerDataHora(n);
  // The date decides the status, not Sucesso, which is only recorded.
  if (canc.DataHora > 0) NFSe->SituacaoNfse = snCancelado;
}

void TNFSeR_ABRASFv1::LerNfseSubstituicao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "NfseSubstituicao");
  if (n) LerSubstituicaoNfse(n);
}

void TNFSeR_ABRASFv1::LerSubstituicaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "SubstituicaoNfse");
  // This is the number of the invoice that replaces this one, the opposite direction of
  // NfseSubstituida, which LerInfNfse reads.
  if (n) NFSe->NfseSubstituidora = LerStr(n, "NfseSubstituidora");
}

}  // namespace vexa
