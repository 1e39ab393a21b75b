/*
 * Turns the XML held in Arquivo into the fields of the invoice NFSe points to. LerXml parses the
 * text, picks the document kind from the root and hands over to the NFS-e or the RPS form; both
 * end in the same declaration reader, which walks the groups one by one. The group readers take
 * the parent element, find their own child and write straight into the shared invoice. The item
 * list has to be read before the service codes, because it leaves the last item's codes in
 * FpCodCNAE and FpCodLCServ for the declaration to pick up.
 */
#include "Agili.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// A partner's CNPJ that lost its leading zeros gets them back.
std::string CompletarCnpj(const std::string& Documento) {
  // Only 12 or 13 characters are padded, so a text of 13 gains one zero. Eleven or fewer may be a
  // CPF and stays as it is, as does a full 14.
  const int n = LengthNativeString(Documento);
  return n > 11 && n < 14 ? Poem_Zeros(Documento, 14) : Documento;
}

}  // namespace

TNFSeR_Agili::TNFSeR_Agili(IVexaNFSeXProviderPtr AOwner) : TNFSeRClass(std::move(AOwner)) {}

TNFSeR_Agili::~TNFSeR_Agili() = default;

// Works on the digits alone, so "7.02" becomes 702, is padded to "0702" and comes out as "07.02".
// The padding to four digits is what lets the two substr calls split item and subitem at a fixed
// place.
std::string TNFSeR_Agili::NormatizarItemLei116(std::string_view Codigo) {
  if (Codigo.empty()) return {};
  const std::string d = OnlyNumber(Codigo);
  int64_t n = d.empty() ? 0 : StrToInt64Def(d, 0);
  // A lone item number moves to the item position and takes subitem 1: 7 becomes 701, then
  // "07.01".
  if (n < 100) n = n * 100 + 1;
  const std::string s = IntToStrZero(n, 4);
  return s.substr(0, 2) + "." + s.substr(2, 2);
}

// ---------------------------------------------------------------------------
// Entry

bool TNFSeR_Agili::LerXml() {
  // Both checks come before any field is written, so a call without text, invoice or provider
  // raises and leaves the invoice as it was.
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_Agili.LerXml: NFSe ou provedor não informado");

  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);

  // The root is obtained from lido, which therefore stays in scope until the form readers below
  // have finished with the nodes.
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* root = lido.Raiz();

  // An RPS names the NFS-e it replaces ("NfseSubstituida"): the root decides first.
  const std::string raiz = root->LocalName();
  const bool nfse = raiz == "Nfse" || (raiz != "Rps" && Arquivo.find("Nfse") != std::string::npos);
  // The kind is stored in the reader and in the invoice, so code that later holds just the invoice
  // can still tell an NFS-e from an RPS.
  tpXML = nfse ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (nfse)
    LerXmlNfse(root);
  else
    LerXmlRps(root);
  return true;
}

// Reads the parts that belong to the issued note itself, then passes on the declaration inside it,
// where the service, the taker and the amounts are.
void TNFSeR_Agili::LerXmlNfse(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& n = *NFSe;
  // Both codes outlive a call because they are members. Without clearing them, a note with no
  // items would take the codes of the last item of the document read before it.
  FpCodCNAE.clear();
  FpCodLCServ.clear();
  n.Numero = LerStr(ANode, "Numero");
  n.CodigoVerificacao = LerStr(ANode, "CodigoAutenticidade");
  // The content is taken as a variant so that a missing date can be told apart and stored as 0
  // instead of being converted.
  const TVexaVariant emissao = ObterConteudo(Filho(ANode, "DataEmissao"), tcDatHor);
  n.DataEmissao = emissao.IsNull() ? 0 : emissao.AsDateTime();
  LerSituacaoNfse(ANode);
  LerIdentificacaoOrgaoGerador(ANode);
  LerDadosPrestador(ANode);
  LerDeclaracaoPrestacaoServico(Filho(ANode, "DeclaracaoPrestacaoServico"));
  LerCampoLink();
}

void TNFSeR_Agili::LerXmlRps(const TVexaXmlNode* ANode) {
  // The declaration is accepted under either name. When neither is there, the pointer is null, the
  // declaration reader returns at once and the issue date below is left alone.
  const TVexaXmlNode* declaracao = FilhoOu(ANode, "DeclaracaoPrestacaoServico", "InfDeclaracaoPrestacaoServico");
  LerDeclaracaoPrestacaoServico(declaracao);
  // An RPS has no other issue date than its own.
  if (declaracao && NFSe->DataEmissaoRps > 0) NFSe->DataEmissao = NFSe->DataEmissaoRps;
}

// ---------------------------------------------------------------------------
// The issued note

void TNFSeR_Agili::LerSituacaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "SituacaoNfse");
  TNFSe& n = *NFSe;
  // A missing or non-numeric code gives 0, which matches neither branch below, so SituacaoNfse
  // then keeps the value it had. The same holds for a code other than -8 and -2, though Situacao
  // still records its number.
  n.Situacao = StrToIntDef(Trim(LerStr(g, "Codigo")), 0);
  if (n.Situacao == -8) {
    n.SituacaoNfse = snNormal;
  } else if (n.Situacao == -2) {
    n.SituacaoNfse = snCancelado;
    n.MotivoCancelamento = LerStr(g, "MotivoCancelamento");
  }
}

void TNFSeR_Agili::LerIdentificacaoOrgaoGerador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* m = Filho(Filho(ANode, "IdentificacaoOrgaoGerador"), "Municipio");
  if (!m) return;
  NFSe->OrgaoGerador.CodigoMunicipio = LerStr(m, "CodigoMunicipioIBGE");
  NFSe->OrgaoGerador.Uf = LerStr(m, "Uf");
}

void TNFSeR_Agili::LerDadosPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "DadosPrestador");
  // Leaving here when the group is missing keeps the issuer data the invoice already had, for
  // instance from the RPS it was sent with.
  if (!g) return;
  TDadosPrestador& p = NFSe->Prestador;
  p.RazaoSocial = LerStr(g, "RazaoSocial");
  p.NomeFantasia = LerStr(g, "NomeFantasia");
  LerEnderecoPrestador(g);
  LerContatoPrestador(g);
}

void TNFSeR_Agili::LerEnderecoPrestador(const TVexaXmlNode* ANode) {
  LerEndereco(Filho(ANode, "Endereco"), NFSe->Prestador.Endereco);
}

void TNFSeR_Agili::LerContatoPrestador(const TVexaXmlNode* ANode) {
  LerContato(Filho(ANode, "Contato"), NFSe->Prestador.Contato);
}

// Fills whichever address it is given, so issuer and taker follow one rule. Without the element
// nothing is touched; with it, the plain text fields are overwritten even when their own elements
// are missing, while municipality and country change only if their groups are present.
void TNFSeR_Agili::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  if (!ANode) return;
  e.TipoLogradouro = LerStr(ANode, "TipoLogradouro");
  e.Endereco = LerStr(ANode, "Logradouro");
  e.Numero = LerStr(ANode, "Numero");
  e.Complemento = LerStr(ANode, "Complemento");
  e.Bairro = LerStr(ANode, "Bairro");
  if (const TVexaXmlNode* m = Filho(ANode, "Municipio")) {
    // The first two digits are kept and the rest is padded to five: "35308" splits into "35" and
    // "308", and gives "3500308". Seven digits pass unchanged and an empty code stays empty.
    std::string codigo = LerStr(m, "CodigoMunicipioIBGE");
    // A code that lost the zeros after the state's two digits gets them back.
    if (!codigo.empty() && LengthNativeString(codigo) < 7)
      codigo = Copy(codigo, 1, 2) + IntToStrZero(StrToIntDef(Trim(Copy(codigo, 3, 5)), 0), 5);
    e.CodigoMunicipio = codigo;
    e.UF = LerStr(m, "Uf");
    // The lookup reports the state through xUF. It is kept apart from e.UF so that the state
    // written in the document wins and the looked-up one serves when the document has none.
    std::string xUF;
    e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(codigo, 0), xUF);
    // Without the catalogue's name, the document's own.
    if (e.xMunicipio.empty()) e.xMunicipio = LerStr(m, "Descricao");
    if (e.UF.empty()) e.UF = xUF;
  }
  if (const TVexaXmlNode* p = Filho(ANode, "Pais")) {
    e.CodigoPais = StrToIntDef(Trim(LerStr(p, "CodigoPaisBacen")), 0);
    e.xPais = LerStr(p, "Descricao");
  }
  e.CEP = LerStr(ANode, "Cep");
}

// Unlike the address, this has no early return: a missing contact group leaves both fields empty,
// replacing what the invoice held.
void TNFSeR_Agili::LerContato(const TVexaXmlNode* ANode, TContato& c) {
  c.Telefone = LerStr(ANode, "Telefone");
  c.Email = LerStr(ANode, "Email");
}

// ---------------------------------------------------------------------------
// The declaration

void TNFSeR_Agili::LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode) {
  // Without a declaration nothing below runs, so the service, the parties and the amounts keep
  // their earlier values.
  if (!ANode) return;
  auto& p = *FPAOwner();
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  bool ok = false;

  LerIdentificacaoPrestador(ANode);
  LerRps(ANode);
  LerDadosTomador(ANode);
  LerIntermediario(ANode);
  LerConstrucaoCivil(ANode);
  LerRegimeEspecialTributacao(ANode);
  n.OptanteSimplesNacional = p.StrToSimNao(ok, LerStr(ANode, "OptanteSimplesNacional"));
  n.NfseSubstituida = LerStr(ANode, "NfseSubstituida");
  n.OptanteMEISimei = p.StrToSimNao(ok, LerStr(ANode, "OptanteMEISimei"));
  LerResponsavelISSQN(ANode);
  LerExigibilidadeISSQN(ANode);
  // Must come before the code fields below: it sets FpCodCNAE and FpCodLCServ, which they read.
  LerListaServico(ANode);

  // The activity, and the service codes of the last item; a code the items do not
  // carry comes from the activity element that holds it.
  const std::string atividade = LerStr(ANode, "CodigoAtividadeEconomica");
  const std::string cnae = LerStr(ANode, "CodigoCnaeAtividadeEconomica");
  const std::string itemLei116 = LerStr(ANode, "ItemLei116AtividadeEconomica");
  // The first non-empty of the three wins, in the order activity code, CNAE, service-list item.
  // The service-list item goes in as the document wrote it, without the "99.99" form.
  s.CodigoTributacaoMunicipio = !atividade.empty() ? atividade : !cnae.empty() ? cnae : itemLei116;
  // The service's activity as the service states it; the last item's only when it
  // states none (each item keeps its own).
  s.CodigoCnae = !cnae.empty() ? cnae : LerStr(ANode, "CodigoCnae");
  if (s.CodigoCnae.empty()) s.CodigoCnae = FpCodCNAE;
  // The items' code goes first and is already normalised; the activity's code needs normalising
  // here. With items "14.01" and then "7.02" the service gets "07.02". The description in the next
  // step is looked up from this result, so the order matters.
  s.ItemListaServico = !FpCodLCServ.empty() ? FpCodLCServ : NormatizarItemLei116(itemLei116);
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.NumeroProcesso = LerStr(ANode, "BeneficioProcesso");

  v.ValorServicos = LerDec(ANode, "ValorServicos");
  v.DescontoIncondicionado = LerDec(ANode, "ValorDescontos");
  v.ValorPis = LerDec(ANode, "ValorPis");
  v.ValorCofins = LerDec(ANode, "ValorCofins");
  v.ValorInss = LerDec(ANode, "ValorInss");
  v.ValorIr = LerDec(ANode, "ValorIrrf");
  v.ValorCsll = LerDec(ANode, "ValorCsll");
  v.valorOutrasRetencoes = LerDec(ANode, "ValorOutrasRetencoes");
  // The writer takes the element from OutrasRetencoes: read back into both.
  v.OutrasRetencoes = v.valorOutrasRetencoes;
  v.BaseCalculo = LerDec(ANode, "ValorBaseCalculoISSQN");
  v.Aliquota = LerDec(ANode, "AliquotaISSQN", tcDe3);
  v.ValorIss = LerDec(ANode, "ValorISSQNCalculado");
  // The sum covers the five federal taxes and leaves the other retentions out: 6.50 + 30.00 +
  // 110.00 + 15.00 + 10.00 gives 171.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // The document states the calculated ISS and a yes/no mark, not a withheld amount. With an ISS
  // of 50.00, "1" gives 50.00 withheld; an answer that does not convert to snSim gives 0 and the
  // normal kind.
  if (p.StrToSimNao(ok, LerStr(ANode, "ISSQNRetido")) == snSim) {
    v.ValorIssRetido = v.ValorIss;
    v.IssRetido = stRetencao;
  } else {
    v.ValorIssRetido = 0;
    v.IssRetido = stNormal;
  }
  v.ValorLiquidoNfse = LerDec(ANode, "ValorLiquido");
  // The total is derived, not read: services of 1000.00 with an unconditional discount of 50.00
  // and no conditional one give 950.00. Taxes withheld do not lower it; the net value above comes
  // from the document itself.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  n.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "Observacao"));
  LerMunicipioIncidencia(ANode);
}

void TNFSeR_Agili::LerIdentificacaoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "IdentificacaoPrestador");
  const TVexaXmlNode* doc = Filho(g, "CpfCnpj");
  TIdentificacao& id = NFSe->Prestador.IdentificacaoPrestador;
  // CNPJ is tried first and CPF only when it is empty, so a document carrying both keeps the CNPJ.
  // The taker's reader tries them the other way round.
  id.CpfCnpj = LerStr(doc, "Cnpj");
  if (id.CpfCnpj.empty()) id.CpfCnpj = LerStr(doc, "Cpf");
  id.InscricaoMunicipal = LerStr(g, "InscricaoMunicipal");
}

void TNFSeR_Agili::LerRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* rps = Filho(ANode, "Rps");
  const TVexaVariant data = ObterConteudo(Filho(rps, "DataEmissao"), tcDat);
  // A missing date is stored as 0, which LerXmlRps relies on: it copies the date to the note's
  // issue date only when it is above 0.
  NFSe->DataEmissaoRps = data.IsNull() ? 0 : data.AsDateTime();
  LerIdentificacaoRps(rps);
}

void TNFSeR_Agili::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "IdentificacaoRps");
  TNFSe& n = *NFSe;
  bool ok = false;
  n.IdentificacaoRps.Numero = LerStr(g, "Numero");
  n.IdentificacaoRps.Serie = LerStr(g, "Serie");
  // The identifier joins the digits of the number with the series as written: number "12" and
  // series "A" give "12A". Number and series must be read before it.
  n.InfID.ID = OnlyNumber(n.IdentificacaoRps.Numero) + n.IdentificacaoRps.Serie;
  n.IdentificacaoRps.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(g, "Tipo"));
}

void TNFSeR_Agili::LerDadosTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "DadosTomador");
  TDadosTomador& t = NFSe->Tomador;
  // There is no early return for a missing taker, so its name and identification become empty
  // rather than staying from an earlier reading.
  t.RazaoSocial = LerStr(g, "RazaoSocial");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(g, "InscricaoEstadual");
  LerIdentificacaoTomador(g);
  LerEnderecoTomador(g);
  // Has to follow the national address, since both write to the same Endereco: the foreign one
  // replaces the street text, the state and, when given, the country.
  LerEnderecoExteriorTomador(g);
  LerContatoTomador(g);
}

void TNFSeR_Agili::LerIdentificacaoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "IdentificacaoTomador");
  const TVexaXmlNode* doc = Filho(g, "CpfCnpj");
  TIdentificacao& id = NFSe->Tomador.IdentificacaoTomador;
  id.InscricaoMunicipal = LerStr(g, "InscricaoMunicipal");
  id.CpfCnpj = LerStr(doc, "Cpf");
  if (id.CpfCnpj.empty()) id.CpfCnpj = LerStr(doc, "Cnpj");
}

void TNFSeR_Agili::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  LerEndereco(Filho(ANode, "Endereco"), NFSe->Tomador.Endereco);
}

void TNFSeR_Agili::LerEnderecoExteriorTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "EnderecoExterior");
  if (!g) return;
  TEndereco& e = NFSe->Tomador.Endereco;
  // The state is fixed to "EX" as the mark of a foreign address, and the whole address arrives as
  // one description that goes into the street field.
  e.UF = "EX";
  e.Endereco = LerStr(g, "Descricao");
  if (const TVexaXmlNode* p = Filho(g, "Pais")) {
    e.CodigoPais = StrToIntDef(Trim(LerStr(p, "CodigoPaisBacen")), 0);
    e.xPais = LerStr(p, "Descricao");
  }
}

void TNFSeR_Agili::LerContatoTomador(const TVexaXmlNode* ANode) {
  LerContato(Filho(ANode, "Contato"), NFSe->Tomador.Contato);
}

void TNFSeR_Agili::LerIntermediario(const TVexaXmlNode* ANode) {
  // The group may stand under either name. An invoice whose document has neither keeps the
  // intermediary it had.
  const TVexaXmlNode* g = FilhoOu(ANode, "Intermediario", "DadosIntermediario");
  if (!g) return;
  TDadosIntermediario& i = NFSe->Intermediario;
  const TVexaXmlNode* id = Filho(g, "IdentificacaoIntermediario");
  const TVexaXmlNode* doc = Filho(id, "CpfCnpj");
  i.Identificacao.CpfCnpj = LerStr(doc, "Cnpj");
  if (i.Identificacao.CpfCnpj.empty()) i.Identificacao.CpfCnpj = LerStr(doc, "Cpf");
  i.Identificacao.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
  i.RazaoSocial = LerStr(g, "RazaoSocial");
}

void TNFSeR_Agili::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = FilhoOu(ANode, "ConstrucaoCivil", "DadosMaterialUsado");
  if (!g) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(g, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(g, "Art");
}

void TNFSeR_Agili::LerRegimeEspecialTributacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "RegimeEspecialTributacao");
  if (!g) return;
  bool ok = false;
  NFSe->RegimeEspecialTributacao = FPAOwner()->StrToRegimeEspecialTributacao(ok, LerStr(g, "Codigo"));
}

void TNFSeR_Agili::LerResponsavelISSQN(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "ResponsavelISSQN");
  if (!g) return;
  bool ok = false;
  NFSe->Servico.ResponsavelRetencao = FPAOwner()->StrToResponsavelRetencao(ok, LerStr(g, "Codigo"));
}

void TNFSeR_Agili::LerExigibilidadeISSQN(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "ExigibilidadeISSQN");
  if (!g) return;
  bool ok = false;
  NFSe->Servico.ExigibilidadeISS = FPAOwner()->StrToExigibilidadeISS(ok, LerStr(g, "Codigo"));
}

void TNFSeR_Agili::LerMunicipioIncidencia(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "MunicipioIncidencia");
  if (!g) return;
  TDadosServico& s = NFSe->Servico;
  s.CodigoMunicipio = LerStr(g, "CodigoMunicipioIBGE");
  s.CodigoPais = 1058;
  // The same code is kept twice, as text and as an integer; one that is not numeric gives 0 in the
  // integer.
  s.MunicipioIncidencia = StrToIntDef(Trim(s.CodigoMunicipio), 0);
}

// ---------------------------------------------------------------------------
// Service items

void TNFSeR_Agili::LerListaServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* lista = Filho(ANode, "ListaServico");
  // A document without the list leaves the invoice's items in place; the clearing below happens
  // only once a list is known to be there.
  if (!lista) return;
  auto& itens = NFSe->Servico.ItemServico;
  // The document's items replace the ones the invoice held (those of its RPS).
  itens.Clear();
  for (const TVexaXmlNode* d : Filhos(lista, "DadosServico")) {
    TItemServicoCollectionItem& it = *itens.New();
    it.Descricao = RestaurarQuebras(LerStr(d, "Discriminacao"));
    // Overwritten by each item, even with an empty text, so an empty CNAE in the last item also
    // empties what the service falls back on. The service-list code below behaves differently: an
    // item without one keeps the code of an earlier item.
    FpCodCNAE = LerStr(d, "CodigoCnae");
    it.CodigoCnae = FpCodCNAE;
    const std::string lei116 = LerStr(d, "ItemLei116");
    if (!lei116.empty()) {
      FpCodLCServ = NormatizarItemLei116(lei116);
      // The item holds the code in two forms: CodServ as written, such as "1401", and
      // ItemListaServico normalised to "14.01".
      it.CodServ = lei116;
      it.ItemListaServico = FpCodLCServ;
    }
    it.Quantidade = LerDec(d, "Quantidade", tcDe6);
    it.ValorUnitario = LerDec(d, "ValorServico");
    // ValorServico is the unit price, so the line total is worked out: 3 units at 150.00 give
    // 450.00. The discount is kept apart and not taken off here.
    it.ValorTotal = it.ValorUnitario * it.Quantidade;
    it.DescontoIncondicionado = LerDec(d, "ValorDesconto");
    if (const TVexaXmlNode* pp = Filho(d, "DadosProfissionalParceiro")) {
      // The new item is the last of the list, so Count() - 1 makes the partner reader find the
      // same item that it refers to.
      LerIdentificacaoParceiro(pp, itens.Count() - 1);
      it.DadosProfissionalParceiro.RazaoSocial = LerStr(pp, "RazaoSocial");
      it.DadosProfissionalParceiro.PercentualProfissionalParceiro = LerDec(pp, "PercentualProfissionalParceiro");
    }
  }
}

void TNFSeR_Agili::LerIdentificacaoParceiro(const TVexaXmlNode* ANode, int Indice) {
  const TVexaXmlNode* g = Filho(ANode, "IdentificacaoProfissionalParceiro");
  const TVexaXmlNode* doc = Filho(g, "CpfCnpj");
  TIdentificacao& id = NFSe->Servico.ItemServico.Items(Indice)->DadosProfissionalParceiro.IdentificacaoParceiro;
  // A CNPJ placed directly in the identification comes first, then the CPF and the CNPJ of the
  // nested group. Zeros are restored after the choice, so whichever source supplied the number is
  // treated alike.
  std::string cpfCnpj = LerStr(g, "Cnpj");
  if (cpfCnpj.empty()) cpfCnpj = LerStr(doc, "Cpf");
  if (cpfCnpj.empty()) cpfCnpj = LerStr(doc, "Cnpj");
  id.CpfCnpj = CompletarCnpj(cpfCnpj);
  id.InscricaoMunicipal = LerStr(g, "InscricaoMunicipal");
}

}  // namespace vexa
