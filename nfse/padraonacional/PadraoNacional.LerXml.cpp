/*
 * Fills an in-memory service invoice from XML text that is either an issued NFS-e or a bare DPS,
 * told apart by the root element. An NFS-e gives its envelope data first, then its embedded DPS
 * goes through the same LerXMLinfDPS that a lone DPS uses. Each element reader below gets a parent
 * node, finds its own child and, when that is missing, returns and leaves the note as it was.
 * Order matters: readers of the DPS consult the issuer, place name, service text and ISS amount
 * already taken from the envelope. They share NFSe, tpXML and FVersaoDPS, and derived totals come
 * after both parts are in.
 */
#include "PadraoNacional.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Paises.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

// Serves both as the text LerXMLSubstituicao appends and as the text it searches for. Notes that
// already hold the line are recognised only while the wording stays the same.
constexpr std::string_view kLinhaSubstituida = "Chave da NFSe Substituida: ";

// The digits of the element's "Id" attribute.
std::string IdDoElemento(const TVexaXmlNode& ANode) {
  // Letters in front of the number are dropped, so an Id of "DPS3550" is kept as "3550".
  return OnlyNumber(ObterConteudoTag(ANode.Attributes().Items("Id")));
}

// The layout version a DPS element states ("versao"), else ASenao.
TVersaoNFSe VersaoDoElemento(const TVexaXmlNode& ANode, TVersaoNFSe ASenao) {
  bool ok = false;
  // Text that StrToVersaoNFSe rejects does not stop the reading: the caller's version is used in
  // its place.
  const TVersaoNFSe v = StrToVersaoNFSe(ok, Trim(ObterConteudoTag(ANode.Attributes().Items("versao"))));
  return ok ? v : ASenao;
}

// Whether Texto holds Linha as a line of its own (followed by its end or a line break).
bool TemLinha(const std::string& Texto, const std::string& Linha) {
  // A hit that runs on into more text does not end the search. Looking for "X: 12" in "X:
  // 123\r\nX: 12", the first hit is followed by "3" and is passed over, and the second ends the
  // text and counts.
  for (size_t p = Texto.find(Linha); p != std::string::npos; p = Texto.find(Linha, p + 1)) {
    const size_t fim = p + Linha.size();
    if (fim == Texto.size() || Texto[fim] == '\r' || Texto[fim] == '\n') return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry

void TNFSeR_PadraoNacional::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("NFSe");
}

// Returns true for both kinds of document, even when "infNFSe" or "infDPS" is missing inside the
// root. Failures are reported by exception: no text, no note or provider, or a root that is
// neither NFSe nor DPS.
bool TNFSeR_PadraoNacional::LerXml() {
  if (EstaVazio(Arquivo)) throw Exception("Arquivo xml não carregado.");
  // The code conversions and the line-break text come from the provider.
  if (!NFSe || !FPAOwner())
    throw EVexaNFSeException("TNFSeR_PadraoNacional.LerXml: NFSe ou provedor não informado");
  LerParamsTabIni(true);
  // The cleaned text goes back into Arquivo before lido is built from this object, so this has to
  // stay ahead of the next step.
  Arquivo = RemoverCaracteresDesnecessarios(NormatizarXml(Arquivo));

  // Must stay in scope until the readers return, because root and the nodes below it are reached
  // through it.
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* root = lido.Raiz();

  // The root names the document; a text search for "NFSe" would take a DPS that
  // mentions the word for an NFS-e.
  const std::string raiz = root->LocalName();
  if (raiz == "NFSe")
    tpXML = txmlNFSe;
  else if (raiz == "DPS")
    tpXML = txmlRPS;
  else
    throw Exception("Documento não reconhecido: " + raiz);
  // The kind is kept in the note as well as in the reader. LerXMLLocalPrestacao later tests the
  // reader's copy, so it has to be set before any element is read.
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(root) : LerXmlRps(root);
}

bool TNFSeR_PadraoNacional::LerXmlNfse(const TVexaXmlNode* ANode) {
  LerXMLinfNFSe(ANode);
  LerCampoLink();
  return true;
}

bool TNFSeR_PadraoNacional::LerXmlRps(const TVexaXmlNode* ANode) {
  LerXMLinfDPS(ANode);
  return true;
}

// ---------------------------------------------------------------------------
// The NFS-e

void TNFSeR_PadraoNacional::LerXMLinfNFSe(const TVexaXmlNode* ANode) {
  // Header texts are read before the DPS because its readers use two of them: xLocPrestacao as the
  // name of the place of service and xTribNac as the description of the service item.
  const TVexaXmlNode* no = Filho(ANode, "infNFSe");
  if (!no) return;
  TNFSe& n = *NFSe;
  TinfNFSe& inf = n.infNFSe;
  inf.ID = IdDoElemento(*no);
  inf.xLocEmi = LerStr(no, "xLocEmi");
  inf.xLocPrestacao = LerStr(no, "xLocPrestacao");
  inf.nNFSe = LerStr(no, "nNFSe");
  inf.cLocIncid = LerInt(no, "cLocIncid");
  inf.xLocIncid = LerStr(no, "xLocIncid");
  inf.xTribNac = LerStr(no, "xTribNac");
  inf.xTribMun = LerStr(no, "xTribMun");
  inf.xNBS = LerStr(no, "xNBS");
  inf.verAplic = LerStr(no, "verAplic");
  inf.ambGer = LerCodigo(StrToambGer, "ambGer", LerStr(no, "ambGer"));
  inf.tpEmis = LerCodigo(StrTotpEmis, "tpEmis", LerStr(no, "tpEmis"));
  inf.procEmi = LerCodigo(StrToprocEmis, "procEmi", LerStr(no, "procEmi"));
  inf.cStat = LerInt(no, "cStat");
  inf.dhProc = LerData(no, "dhProc", tcDatHor);
  inf.nDFSe = LerStr(no, "nDFSe");

  n.Servico.MunicipioIncidencia = inf.cLocIncid;
  n.Servico.xMunicipioIncidencia = inf.xLocIncid;
  // Must come before the DPS. The issuer is copied over the provider without conditions, and
  // "prest" then fills only the empty fields; in the opposite order the copy would wipe out what
  // "prest" gave.
  LerXMLEmitente(no);
  // Must also come before the DPS: AplicarIssRetido takes the withheld ISS from the amount read
  // here, and LerXMLSubstituicao appends to the OutrasInformacoes text set here.
  LerXMLValoresNFSe(no);
  LerXMLDPS(no);
  n.Numero = inf.nNFSe;
  n.CodigoVerificacao = inf.ID;
  // Needs the amounts and the withholding code from the DPS and the withheld ISS, so it follows
  // LerXMLDPS. The path for a DPS read on its own does not call it, and there the base, net and
  // total keep what the note held.
  CalcularValoresDerivados(n.Servico.Valores);
  LerXMLIBSCBSNFSe(Filho(no, "IBSCBS"), inf.IBSCBS);
}

void TNFSeR_PadraoNacional::LerXMLEmitente(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "emit");
  if (!no) return;
  TDadosPessoa& e = NFSe->infNFSe.emit;
  e.Identificacao.CpfCnpj = ObterCNPJCPF(no);
  e.Identificacao.InscricaoMunicipal = LerStr(no, "IM");
  e.RazaoSocial = LerStr(no, "xNome");
  e.NomeFantasia = LerStr(no, "xFant");
  LerXMLEnderecoEmitente(no);
  e.Contato.Telefone = LerStr(no, "fone");
  e.Contato.Email = LerStr(no, "email");
  // Comes last because the copy takes the issuer as it stands: address, phone and e-mail have to
  // be in by now.
  CopiarEmitenteParaPrestador();
}

void TNFSeR_PadraoNacional::CopiarEmitenteParaPrestador() {
  // The issuer the national environment registered is the provider of the note.
  const TDadosPessoa& e = NFSe->infNFSe.emit;
  // The copy is unconditional, so an empty issuer field also clears what the provider held. That
  // gap is what LerXMLPessoa can fill from "prest" afterwards. CAEPF, NIF and the country code are
  // not copied.
  TDadosPrestador& p = NFSe->Prestador;
  p.IdentificacaoPrestador.CpfCnpj = e.Identificacao.CpfCnpj;
  p.IdentificacaoPrestador.InscricaoMunicipal = e.Identificacao.InscricaoMunicipal;
  p.RazaoSocial = e.RazaoSocial;
  p.NomeFantasia = e.NomeFantasia;
  const TEndereco& de = e.Endereco;
  TEndereco& para = p.Endereco;
  para.Endereco = de.Endereco;
  para.Numero = de.Numero;
  para.Complemento = de.Complemento;
  para.Bairro = de.Bairro;
  para.UF = de.UF;
  para.CEP = de.CEP;
  para.CodigoMunicipio = de.CodigoMunicipio;
  para.xMunicipio = de.xMunicipio;
  p.Contato.Telefone = e.Contato.Telefone;
  p.Contato.Email = e.Contato.Email;
}

void TNFSeR_PadraoNacional::LerXMLEnderecoEmitente(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "enderNac");
  if (!no) return;
  TEndereco& e = NFSe->infNFSe.emit.Endereco;
  e.Endereco = LerStr(no, "xLgr");
  e.Numero = LerStr(no, "nro");
  e.Complemento = LerStr(no, "xCpl");
  e.Bairro = LerStr(no, "xBairro");
  e.CodigoMunicipio = LerStr(no, "cMun");
  e.UF = LerStr(no, "UF");
  e.CEP = LerStr(no, "CEP");
  std::string uf;
  // The name comes from the municipality catalogue by code, and a code that is empty or not a
  // number is looked up as 0. The state given in the XML wins; the catalogue's is used only when
  // "UF" was empty.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_PadraoNacional::LerXMLValoresNFSe(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "valores");
  if (!no) return;
  TValoresNfse& v = NFSe->infNFSe.valores;
  v.vCalcDR = LerDec(no, "vCalcDR");
  v.tpBM = LerStr(no, "tpBM");
  v.vCalcBM = LerDec(no, "vCalcBM");
  v.BaseCalculo = LerDec(no, "vBC");
  v.Aliquota = LerDec(no, "pAliqAplic");
  v.ValorIss = LerDec(no, "vISSQN");
  v.vTotalRet = LerDec(no, "vTotalRet");
  v.ValorLiquidoNfse = LerDec(no, "vLiq");
  // Replaces the text held so far. The line about a replaced note is added later, while the DPS is
  // read, and would be lost if this ran after it.
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(no, "xOutInf"));
  // The rate and ISS amount the NFS-e applied become those of the service. The rate stated in the
  // DPS does not overwrite them, as LerXMLTributacaoMunicipal keeps it apart in tribMun.pAliq.
  NFSe->Servico.Valores.Aliquota = v.Aliquota;
  NFSe->Servico.Valores.ValorIss = v.ValorIss;
}

void TNFSeR_PadraoNacional::LerXMLDPS(const TVexaXmlNode* ANode) {
  // Hands over the DPS element itself, not its "infDPS", because the layout version is an
  // attribute of the DPS element.
  if (const TVexaXmlNode* no = Filho(ANode, "DPS")) LerXMLinfDPS(no);
}

void TNFSeR_PadraoNacional::CalcularValoresDerivados(TValores& v) {
  // With services of 1000.00, deductions of 100.00 and an unconditional discount of 50.00 the base
  // is 850.00. The conditional discount does not lower it. The base stated by the NFS-e stays
  // apart in infNFSe.valores.
  v.BaseCalculo = v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
  // What the withholding code withholds; the amounts themselves stay as stated.
  const TRetencoesPisCofins retidos = RetencoesPisCofins(v.tribFed.tpRetPisCofins);
  // A plain assignment starts the sum afresh, so calling this again does not add up twice. INSS
  // 110.00 and IR 15.00 always count; with PIS 6.50, COFINS 30.00 and CSLL 10.00, and a code that
  // withholds only the first two, the result is 161.50.
  v.RetencoesFederais = v.ValorInss + v.ValorIr;
  if (retidos.Pis) v.RetencoesFederais += v.ValorPis;
  if (retidos.Cofins) v.RetencoesFederais += v.ValorCofins;
  if (retidos.Csll) v.RetencoesFederais += v.ValorCsll;
  // Continuing the example with 50.00 of withheld ISS and no other withholdings: 1000.00 - 161.50
  // - 50.00 - 50.00 = 738.50. Deductions lower the base but not the net. The net stated in "vLiq"
  // is kept separately in infNFSe.valores.
  v.ValorLiquidoNfse = v.ValorServicos - v.RetencoesFederais - v.OutrasRetencoes - v.ValorIssRetido -
                       v.DescontoIncondicionado - v.DescontoCondicionado;
  // Only the discounts come off here, not the withholdings: 1000.00 - 50.00 = 950.00 in the same
  // example.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

// ---------------------------------------------------------------------------
// The DPS: identification and parties

void TNFSeR_PadraoNacional::LerXMLinfDPS(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "infDPS");
  if (!no) return;
  // Its codes are those of its own version.
  FVersaoDPS = VersaoDoElemento(*ANode, FPAOwner()->GetConfigGeral().Versao);
  TNFSe& n = *NFSe;
  n.InfID.ID = IdDoElemento(*no);
  n.DataEmissao = LerData(no, "dhEmi", tcDatHor);
  n.verAplic = LerStr(no, "verAplic");
  n.IdentificacaoRps.Serie = LerStr(no, "serie");
  n.IdentificacaoRps.Numero = LerStr(no, "nDPS");
  n.Competencia = LerData(no, "dCompet", tcDat);
  n.tpEmit = LerCodigo(StrTotpEmit, "tpEmit", LerStr(no, "tpEmit"));
  n.cMotivoEmisTI = LerCodigo(TcMotivoEmisTIArrayStrings, "cMotivoEmisTI", LerStr(no, "cMotivoEmisTI"), meNenhum);

  LerXMLSubstituicao(no);
  LerXMLPrestador(no);
  // A DPS the provider issued carries the provider's address nowhere but in the
  // municipality of issue: without it the DPS written again would have another key.
  TEndereco& ep = n.Prestador.Endereco;
  // Runs after LerXMLPrestador, so a municipality that came from the issuer or from the provider's
  // own address keeps its place. "cLocEmi" is used only when the provider is the one who issued
  // the DPS.
  if (n.tpEmit == tePrestador && ep.CodigoMunicipio.empty()) {
    ep.CodigoMunicipio = LerStr(no, "cLocEmi");
    std::string uf;
    ep.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(ep.CodigoMunicipio, 0), uf);
    if (ep.UF.empty()) ep.UF = uf;
  }
  LerXMLTomador(no);
  LerXMLIntermediario(no);
  LerXMLServico(no);
  LerXMLValores(no);
  LerXMLIBSCBSDPS(Filho(no, "IBSCBS"), n.IBSCBS);
}

void TNFSeR_PadraoNacional::LerXMLSubstituicao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "subst");
  if (!no) return;
  TNFSe& n = *NFSe;
  TSubstituicao& s = n.subst;
  s.chSubstda = LerStr(no, "chSubstda");
  s.cMotivo = LerCodigo(StrTocMotivo, "cMotivo", LerStr(no, "cMotivo"), cmNenhum);
  s.xMotivo = LerStr(no, "xMotivo");
  // A 13-character piece of the key, kept as text, so any leading zeros stay.
  n.NfseSubstituida = Copy(s.chSubstda, 24, 13);
  // Once: the same document read again leaves the note as it was.
  const std::string linha = std::string(kLinhaSubstituida) + s.chSubstda;
  // The line break goes in front even when the text was empty. The check matters most for a DPS
  // read alone, where OutrasInformacoes is not set again from the XML and may still hold the line
  // from an earlier reading.
  if (!TemLinha(n.OutrasInformacoes, linha)) n.OutrasInformacoes += "\r\n" + linha;
}

// Shared by provider, taker, intermediary and deduction supplier. A null node means the party is
// absent and leaves it untouched. Tipo decides two things: the provider keeps values it already
// has, and the supplier gets no municipality lookup.
void TNFSeR_PadraoNacional::LerXMLPessoa(const TVexaXmlNode* no, TTipoPessoa Tipo, TIdentificacao& Identificacao,
                                         std::string& RazaoSocial, TEndereco& Endereco, TContato& Contato) {
  if (!no) return;
  // The provider of an NFS-e already holds the issuer: "prest" only fills the gaps.
  const bool soVazios = Tipo == TTipoPessoa::Prestador;
  // If the issuer gave the name "A" and "prest" says "B", the provider stays "A", while an empty
  // phone takes the one in "prest". For the other parties the value read replaces the old one,
  // even when it is empty.
  auto atribuir = [soVazios](std::string& campo, std::string valor) {
    if (!soVazios || campo.empty()) campo = std::move(valor);
  };
  atribuir(Identificacao.CpfCnpj, ObterCNPJCPF(no));
  // The field is tested, not the tag just read: a provider whose CNPJ came from the issuer does
  // not take a NIF. The reason for having no NIF is likewise read only while Nif is empty.
  if (Identificacao.CpfCnpj.empty()) Identificacao.Nif = LerStr(no, "NIF");
  if (Identificacao.Nif.empty()) Identificacao.cNaoNIF = LerCodigo(StrToNaoNIF, "cNaoNIF", LerStr(no, "cNaoNIF"));
  // Assigned directly even for the provider, since the issuer's data carries no CAEPF that could
  // be overwritten.
  Identificacao.CAEPF = LerStr(no, "CAEPF");
  atribuir(Identificacao.InscricaoMunicipal, LerStr(no, "IM"));
  atribuir(RazaoSocial, LerStr(no, "xNome"));
  LerXMLEndereco(no, Tipo, Endereco);
  atribuir(Contato.Telefone, LerStr(no, "fone"));
  atribuir(Contato.Email, LerStr(no, "email"));
}

void TNFSeR_PadraoNacional::LerXMLEndereco(const TVexaXmlNode* ANode, TTipoPessoa Tipo, TEndereco& e) {
  const TVexaXmlNode* no = Filho(ANode, "end");
  if (!no) return;
  const bool soVazios = Tipo == TTipoPessoa::Prestador;
  auto atribuir = [soVazios](std::string& campo, std::string valor) {
    if (!soVazios || campo.empty()) campo = std::move(valor);
  };
  if (const TVexaXmlNode* nac = Filho(no, "endNac")) {
    // For the provider a code already held wins over this one. The name below is looked up from
    // the code that remains, so code and name stay in step.
    atribuir(e.CodigoMunicipio, LerStr(nac, "cMun"));
    atribuir(e.CEP, LerStr(nac, "CEP"));
    // A supplier keeps only the municipality code and CEP from a national address; no name or
    // state is looked up for it.
    if (Tipo != TTipoPessoa::Fornecedor) {
      std::string uf;
      e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
      if (e.UF.empty()) e.UF = uf;
    }
  }
  if (const TVexaXmlNode* ext = Filho(no, "endExt")) {
    const int pais = SiglaISO2ToCodIBGEPais(LerStr(ext, "cPais"));
    // Zero counts as no country yet, the numeric counterpart of the empty-text test in atribuir.
    if (!soVazios || e.CodigoPais == 0) e.CodigoPais = pais;
    atribuir(e.CEP, LerStr(ext, "cEndPost"));
    atribuir(e.xMunicipio, LerStr(ext, "xCidade"));
    atribuir(e.UF, LerStr(ext, "xEstProvReg"));
  }
  // Street, number, complement and district sit directly under "end", beside "endNac" or "endExt",
  // so they are read from the outer node for both kinds of address.
  atribuir(e.Endereco, LerStr(no, "xLgr"));
  atribuir(e.Numero, LerStr(no, "nro"));
  atribuir(e.Complemento, LerStr(no, "xCpl"));
  atribuir(e.Bairro, LerStr(no, "xBairro"));
}

void TNFSeR_PadraoNacional::LerXMLPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "prest");
  if (!no) return;
  TDadosPrestador& p = NFSe->Prestador;
  LerXMLPessoa(no, TTipoPessoa::Prestador, p.IdentificacaoPrestador, p.RazaoSocial, p.Endereco, p.Contato);
  LerXMLRegimeTributacaoPrestador(no);
}

void TNFSeR_PadraoNacional::LerXMLRegimeTributacaoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "regTrib");
  if (!no) return;
  TNFSe& n = *NFSe;
  n.OptanteSN = LerCodigo(StrToOptanteSN, "opSimpNac", LerStr(no, "opSimpNac"), osnNenhum);
  n.RegimeApuracaoSN = LerCodigo(StrToRegimeApuracaoSN, "regApTribSN", LerStr(no, "regApTribSN"), raNenhum);
  const std::string regime = LerStr(no, "regEspTrib");
  bool ok = false;
  // The table of special regimes belongs to the provider, so the conversion is asked of it
  // directly. An empty code raises no alert; only text that the provider does not recognise does.
  n.RegimeEspecialTributacao = FPAOwner()->StrToRegimeEspecialTributacao(ok, regime);
  if (!ok && !regime.empty()) AlertarCodigo("regEspTrib", regime);
}

void TNFSeR_PadraoNacional::LerXMLTomador(const TVexaXmlNode* ANode) {
  TDadosTomador& t = NFSe->Tomador;
  LerXMLPessoa(Filho(ANode, "toma"), TTipoPessoa::Comum, t.IdentificacaoTomador, t.RazaoSocial, t.Endereco,
               t.Contato);
}

void TNFSeR_PadraoNacional::LerXMLIntermediario(const TVexaXmlNode* ANode) {
  TDadosIntermediario& i = NFSe->Intermediario;
  LerXMLPessoa(Filho(ANode, "interm"), TTipoPessoa::Comum, i.Identificacao, i.RazaoSocial, i.Endereco, i.Contato);
}

// ---------------------------------------------------------------------------
// The DPS: service

void TNFSeR_PadraoNacional::LerXMLServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "serv");
  if (!no) return;
  LerXMLLocalPrestacao(no);
  LerXMLCodigoServico(no);
  LerXMLComercioExterior(no);
  LerXMLLocacaoSubLocacao(no);
  LerXMLObra(no);
  LerXMLAtividadeEvento(no);
  LerXMLExploracaoRodoviaria(no);
  LerXMLInformacoesComplementares(no);
}

void TNFSeR_PadraoNacional::LerXMLLocalPrestacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "locPrest");
  if (!no) return;
  TDadosServico& s = NFSe->Servico;
  s.CodigoMunicipio = LerStr(no, "cLocPrestacao");
  s.CodigoPais = SiglaISO2ToCodIBGEPais(LerStr(no, "cPaisPrestacao"));
  // The NFS-e's own text names the place; the catalogue's name only where it has none.
  const std::string& xLocPrestacao = NFSe->infNFSe.xLocPrestacao;
  // tpXML is tested too because a DPS may be read into a note whose infNFSe still holds the place
  // name of an earlier NFS-e. A name made only of blanks counts as none.
  if (tpXML == txmlNFSe && !Trim(xLocPrestacao).empty()) {
    s.MunicipioPrestacaoServico = xLocPrestacao;
    return;
  }
  std::string uf;
  const std::string nome = ObterNomeMunicipioUF(StrToIntDef(s.CodigoMunicipio, 0), uf);
  // A municipality the catalogue does not know (or a service abroad) has no name: not "/".
  s.MunicipioPrestacaoServico = nome.empty() ? std::string() : nome + "/" + uf;
}

void TNFSeR_PadraoNacional::LerXMLCodigoServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "cServ");
  if (!no) return;
  TDadosServico& s = NFSe->Servico;
  s.ItemListaServico = LerStr(no, "cTribNac");
  const std::string& xTribNac = NFSe->infNFSe.xTribNac;
  // The description in the NFS-e wins. Otherwise the catalogue is searched by digits alone, so
  // "01.01.01" is looked up as "010101".
  s.xItemListaServico = !xTribNac.empty() ? xTribNac : ItemListaServicoDescricao(OnlyNumber(s.ItemListaServico));
  s.CodigoTributacaoMunicipio = LerStr(no, "cTribMun");
  // Line breaks are restored first, since LerListaDaDiscriminacao works on this same text.
  s.Discriminacao = RestaurarQuebras(LerStr(no, "xDescServ"));
  LerListaDaDiscriminacao();
  s.CodigoNBS = LerStr(no, "cNBS");
  s.CodigoInterContr = LerStr(no, "cIntContrib");
}

void TNFSeR_PadraoNacional::LerListaDaDiscriminacao() {
  TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  TItemServicoCollection anteriores;
  // The items held are set aside so that the parser starts from an empty list. Afterwards, items
  // found replace the old ones, while an empty result or an exception brings the old ones back.
  anteriores.TakeItems(itens);
  try {
    VerificarSeConteudoEhLista(NFSe->Servico.Discriminacao);
  } catch (const std::exception&) {
    // A description that looks like an item list but is none stays a description.
    itens.ReplaceWith(anteriores);
    // This is a setting of the provider, not of the note, so the change lasts beyond this reading.
    FPAOwner()->GetConfigGeral().DetalharServico = false;
    ListaDeAlertas.push_back("Lista de itens não lida em xDescServ: mantida como descrição");
    return;
  }
  if (itens.Count() == 0) itens.TakeItems(anteriores);
}

void TNFSeR_PadraoNacional::LerXMLComercioExterior(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "comExt");
  if (!no) return;
  TComExterior& c = NFSe->Servico.comExt;
  // LerCodigo calls a conversion with two arguments; the lambda adds the version of the DPS being
  // read, which LerXMLinfDPS must have set.
  c.mdPrestacao = LerCodigo([this](bool& ok, std::string_view s) { return StrTomdPrestacao(ok, s, FVersaoDPS); },
                            "mdPrestacao", LerStr(no, "mdPrestacao"), mpDesconhecido);
  c.vincPrest = LerCodigo(StrTovincPrest, "vincPrest", LerStr(no, "vincPrest"), vpDesconhecido);
  c.tpMoeda = LerInt(no, "tpMoeda");
  c.vServMoeda = LerDec(no, "vServMoeda");
  c.mecAFComexP = LerCodigo(StrTomecAFComexP, "mecAFComexP", LerStr(no, "mecAFComexP"));
  c.mecAFComexT = LerCodigo(StrTomecAFComexT, "mecAFComexT", LerStr(no, "mecAFComexT"));
  c.movTempBens = LerCodigo(StrToMovTempBens, "movTempBens", LerStr(no, "movTempBens"));
  c.nDI = LerStr(no, "nDI");
  c.nRE = LerStr(no, "nRE");
  c.mdic = LerInt(no, "mdic");
}

void TNFSeR_PadraoNacional::LerXMLLocacaoSubLocacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "lsadppu");
  if (!no) return;
  TLocacao& l = NFSe->Servico.Locacao;
  l.categ = LerCodigo(StrTocateg, "categ", LerStr(no, "categ"), cNenhum);
  l.objeto = LerCodigo(StrToobjeto, "objeto", LerStr(no, "objeto"), oNenhum);
  l.extensao = LerStr(no, "extensao");
  l.nPostes = LerInt(no, "nPostes");
}

void TNFSeR_PadraoNacional::LerXMLObra(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "obra");
  if (!no) return;
  TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  c.CodigoObra = LerStr(no, "cObra");
  c.inscImobFisc = LerStr(no, "inscImobFisc");
  LerXMLEnderecoLocal(no, c.Endereco);
}

void TNFSeR_PadraoNacional::LerXMLAtividadeEvento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "atvEvento");
  if (!no) return;
  TEvento& e = NFSe->Servico.Evento;
  // Version 1.00 of the layout names them "desc" and "id".
  e.xNome = ObterConteudo(FilhoOu(no, "xNome", "desc"), tcStr).AsString();
  e.dtIni = LerData(no, "dtIni", tcDat);
  e.dtFim = LerData(no, "dtFim", tcDat);
  e.idAtvEvt = ObterConteudo(FilhoOu(no, "idAtvEvt", "id"), tcStr).AsString();
  LerXMLEnderecoLocal(no, e.Endereco);
}

// Address of a work site or event. Unlike LerXMLEndereco it looks up no municipality and has no
// gap-filling mode: what is read replaces what was held.
void TNFSeR_PadraoNacional::LerXMLEnderecoLocal(const TVexaXmlNode* ANode, TEndereco& e) {
  const TVexaXmlNode* no = Filho(ANode, "end");
  if (!no) return;
  e.CEP = LerStr(no, "CEP");
  if (const TVexaXmlNode* ext = Filho(no, "endExt")) {
    // A foreign postal code shares the field with the CEP and replaces the value read just above.
    e.CEP = LerStr(ext, "cEndPost");
    e.xMunicipio = LerStr(ext, "xCidade");
    e.UF = LerStr(ext, "xEstProvReg");
  }
  e.Endereco = LerStr(no, "xLgr");
  e.Numero = LerStr(no, "nro");
  e.Complemento = LerStr(no, "xCpl");
  e.Bairro = LerStr(no, "xBairro");
}

void TNFSeR_PadraoNacional::LerXMLExploracaoRodoviaria(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "explRod");
  if (!no) return;
  TExplRod& e = NFSe->Servico.ExplRod;
  e.categVeic = LerCodigo(StrTocategVeic, "categVeic", LerStr(no, "categVeic"));
  e.nEixos = LerInt(no, "nEixos");
  e.rodagem = LerCodigo(StrTorodagem, "rodagem", LerStr(no, "rodagem"), trNenhum);
  e.sentido = LerStr(no, "sentido");
  e.placa = LerStr(no, "placa");
  e.codAcessoPed = LerStr(no, "codAcessoPed");
  e.codContrato = LerStr(no, "codContrato");
}

void TNFSeR_PadraoNacional::LerXMLInformacoesComplementares(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "infoCompl");
  if (!no) return;
  TinfoCompl& i = NFSe->Servico.infoCompl;
  i.idDocTec = LerStr(no, "idDocTec");
  i.docRef = LerStr(no, "docRef");
  i.xInfComp = LerStr(no, "xInfComp");
}

// ---------------------------------------------------------------------------
// The DPS: values

void TNFSeR_PadraoNacional::LerXMLValores(const TVexaXmlNode* ANode) {
  // Same tag name as the group LerXMLValoresNFSe reads, but this one belongs to "infDPS" and holds
  // the stated amounts. The parent node passed in decides which of the two is found.
  const TVexaXmlNode* no = Filho(ANode, "valores");
  if (!no) return;
  LerXMLServicoPrestado(no);
  LerXMLDescontos(no);
  LerXMLDeducoes(no);
  LerXMLTributacao(no);
}

void TNFSeR_PadraoNacional::LerXMLServicoPrestado(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "vServPrest");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  v.ValorRecebido = LerDec(no, "vReceb");
  // The starting figure for the base, net and total in CalcularValoresDerivados.
  v.ValorServicos = LerDec(no, "vServ");
}

void TNFSeR_PadraoNacional::LerXMLDescontos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "vDescCondIncond");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  v.DescontoIncondicionado = LerDec(no, "vDescIncond");
  v.DescontoCondicionado = LerDec(no, "vDescCond");
}

void TNFSeR_PadraoNacional::LerXMLDeducoes(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "vDedRed");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  v.AliquotaDeducoes = LerDec(no, "pDR");
  v.ValorDeducoes = LerDec(no, "vDR");
  LerXMLDocDeducoes(no);
}

void TNFSeR_PadraoNacional::LerXMLDocDeducoes(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "documentos");
  if (!no) return;
  // The documents of the DPS replace the ones held: the note the DPS was written from
  // keeps its list once its NFS-e is read back into it.
  TDocDeducaoCollection lista;
  for (const TVexaXmlNode* doc : Filhos(no, "docDedRed")) {
    // The entry already belongs to the list and is filled in place, so nothing has to be added
    // afterwards.
    TDocDeducaoCollectionItem& d = *lista.New();
    d.chNFSe = LerStr(doc, "chNFSe");
    d.chNFe = LerStr(doc, "chNFe");
    // A document without this kind of reference passes null, which the reader accepts; the same
    // holds for the "NFNFS" and "fornec" groups below.
    LerXMLNFSeMunicipio(Filho(doc, "NFSeMun"), d);
    LerXMLNFNFS(Filho(doc, "NFNFS"), d);
    d.nDocFisc = LerStr(doc, "nDocFisc");
    d.nDoc = LerStr(doc, "nDoc");
    d.tpDedRed = LerCodigo(StrTotpDedRed, "tpDedRed", LerStr(doc, "tpDedRed"), drNenhum);
    d.xDescOutDed = LerStr(doc, "xDescOutDed");
    d.dtEmiDoc = LerData(doc, "dtEmiDoc", tcDat);
    d.vDedutivelRedutivel = LerDec(doc, "vDedutivelRedutivel");
    d.vDeducaoReducao = LerDec(doc, "vDeducaoReducao");
    LerXMLFornecedor(Filho(doc, "fornec"), d);
  }
  NFSe->Servico.Valores.DocDeducao.ReplaceWith(lista);
}

void TNFSeR_PadraoNacional::LerXMLNFSeMunicipio(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item) {
  if (!ANode) return;
  Item.NFSeMun.cMunNFSeMun = LerStr(ANode, "cMunNFSeMun");
  Item.NFSeMun.nNFSeMun = LerStr(ANode, "nNFSeMun");
  Item.NFSeMun.cVerifNFSeMun = LerStr(ANode, "cVerifNFSeMun");
}

void TNFSeR_PadraoNacional::LerXMLNFNFS(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item) {
  if (!ANode) return;
  Item.NFNFS.nNFS = LerStr(ANode, "nNFS");
  Item.NFNFS.modNFS = LerStr(ANode, "modNFS");
  Item.NFNFS.serieNFS = LerStr(ANode, "serieNFS");
}

void TNFSeR_PadraoNacional::LerXMLFornecedor(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item) {
  TInfoPessoa& f = Item.fornec;
  LerXMLPessoa(ANode, TTipoPessoa::Fornecedor, f.Identificacao, f.RazaoSocial, f.Endereco, f.Contato);
}

// ---------------------------------------------------------------------------
// The DPS: taxes

void TNFSeR_PadraoNacional::LerXMLTributacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "trib");
  if (!no) return;
  LerXMLTributacaoMunicipal(no);
  LerXMLTributacaoFederal(no);
  LerXMLTotalTributos(no);
}

void TNFSeR_PadraoNacional::LerXMLTributacaoMunicipal(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "tribMun");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  TtribMun& t = v.tribMun;
  t.tribISSQN = LerCodigo([this](bool& ok, std::string_view s) { return StrTotribISSQN(ok, s, FVersaoDPS); },
                          "tribISSQN", LerStr(no, "tribISSQN"), tiNenhum);
  t.cPaisResult = SiglaISO2ToCodIBGEPais(LerStr(no, "cPaisResult"));
  LerXMLBeneficioMunicipal(no);
  LerXMLExigibilidadeSuspensa(no);
  t.tpImunidade = LerCodigo(StrTotpImunidade, "tpImunidade", LerStr(no, "tpImunidade"));
  t.tpRetISSQN = LerCodigo(StrTotpRetISSQN, "tpRetISSQN", LerStr(no, "tpRetISSQN"), trNaoInformado);
  t.pAliq = LerDec(no, "pAliq");
  // Has to follow the reading of tpRetISSQN, which it tests.
  AplicarIssRetido();
}

void TNFSeR_PadraoNacional::AplicarIssRetido() {
  TValores& v = NFSe->Servico.Valores;
  // Retained ISS is the amount the NFS-e computed (none for a DPS read alone). A
  // withholding not stated says nothing: the note keeps what it held.
  if (v.tribMun.tpRetISSQN == trNaoInformado) return;
  if (v.tribMun.tpRetISSQN == trNaoRetido) {
    v.IssRetido = stNormal;
    v.ValorIssRetido = 0;
  } else {
    // Any code other than the two handled above counts as withheld, whoever does the withholding.
    v.IssRetido = stRetencao;
    // The whole ISS amount is withheld: a "vISSQN" of 50.00 gives 50.00 here, which
    // CalcularValoresDerivados then takes off the net.
    v.ValorIssRetido = NFSe->infNFSe.valores.ValorIss;
  }
}

void TNFSeR_PadraoNacional::LerXMLBeneficioMunicipal(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "BM");
  if (!no) return;
  TtribMun& t = NFSe->Servico.Valores.tribMun;
  // Only version 1.00 of the layout states the kind of the benefit; its "2" (redução da
  // BC) is by amount or by percentage as the reduction element says.
  if (const TVexaXmlNode* tp = Filho(no, "tpBM")) {
    t.tpBM = LerCodigo([this](bool& ok, std::string_view s) { return StrTotpBM(ok, s, FVersaoDPS); }, "tpBM",
                       ObterConteudo(tp, tcStr).AsString(), tbNenhum);
    // A "2" first becomes the percentage kind. If "vRedBCBM" is present it turns into the amount
    // kind; with only "pRedBCBM" it stays as it is.
    if (t.tpBM == tbReducaoBCperc && Filho(no, "vRedBCBM")) t.tpBM = tbReducaoBCvalor;
  }
  t.nBM = LerStr(no, "nBM");
  t.vRedBCBM = LerDec(no, "vRedBCBM");
  t.pRedBCBM = LerDec(no, "pRedBCBM");
}

void TNFSeR_PadraoNacional::LerXMLExigibilidadeSuspensa(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "exigSusp");
  if (!no) return;
  TtribMun& t = NFSe->Servico.Valores.tribMun;
  t.tpSusp = LerCodigo(StrTotpSusp, "tpSusp", LerStr(no, "tpSusp"));
  t.nProcesso = LerStr(no, "nProcesso");
}

void TNFSeR_PadraoNacional::LerXMLTributacaoFederal(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "tribFed");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  TtribFed& f = v.tribFed;
  LerXMLTributacaoOutrosPisCofins(no);
  f.vRetCP = LerDec(no, "vRetCP");
  f.vRetIRRF = LerDec(no, "vRetIRRF");
  f.vRetCSLL = LerDec(no, "vRetCSLL");
  // Each amount is kept twice: in tribFed as the layout groups it, and in the general values that
  // CalcularValoresDerivados adds up. INSS and IR count there without conditions, CSLL only if the
  // PIS/COFINS withholding code includes it.
  v.ValorInss = f.vRetCP;
  v.ValorIr = f.vRetIRRF;
  v.ValorCsll = f.vRetCSLL;
}

void TNFSeR_PadraoNacional::LerXMLTributacaoOutrosPisCofins(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "piscofins");
  if (!no) return;
  TValores& v = NFSe->Servico.Valores;
  TtribFed& f = v.tribFed;
  f.CST = LerCodigo(StrToCST, "piscofins/CST", LerStr(no, "CST"));
  f.vBCPisCofins = LerDec(no, "vBCPisCofins");
  f.pAliqPis = LerDec(no, "pAliqPis");
  f.pAliqCofins = LerDec(no, "pAliqCofins");
  f.vPis = LerDec(no, "vPis");
  f.vCofins = LerDec(no, "vCofins");
  // A code outside the table says nothing of what is withheld: the stated amounts stay
  // and the net counts them as it does when no code is given.
  f.tpRetPisCofins = LerCodigo(StrTotpRetPisCofins, "tpRetPisCofins", LerStr(no, "tpRetPisCofins"), trpcNenhum);
  // Copied whether or not they are withheld; the code read above decides later if they reduce the
  // net.
  v.ValorPis = f.vPis;
  v.ValorCofins = f.vCofins;
}

void TNFSeR_PadraoNacional::LerXMLTotalTributos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "totTrib");
  if (!no) return;
  TtotTrib& t = NFSe->Servico.Valores.totTrib;
  LerXMLValorTotalTributos(no);
  LerXMLPercentualTotalTributos(no);
  t.indTotTrib = LerCodigo(StrToindTotTrib, "indTotTrib", LerStr(no, "indTotTrib"));
  // The invoice states the Simples rate with indTotTrib = indSim (the writer writes
  // pTotTribSN in place of indTotTrib then): a rate read keeps it stated.
  if (Filho(no, "pTotTribSN") && !Filho(no, "indTotTrib")) t.indTotTrib = indSim;
  t.pTotTribSN = LerDec(no, "pTotTribSN");
}

void TNFSeR_PadraoNacional::LerXMLValorTotalTributos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "vTotTrib");
  if (!no) return;
  TtotTrib& t = NFSe->Servico.Valores.totTrib;
  // Amounts in money; LerXMLPercentualTotalTributos fills separate fields with percentages.
  // Neither set is worked out from the other, so a document that gives one leaves the other
  // unchanged.
  t.vTotTribFed = LerDec(no, "vTotTribFed");
  t.vTotTribEst = LerDec(no, "vTotTribEst");
  t.vTotTribMun = LerDec(no, "vTotTribMun");
}

void TNFSeR_PadraoNacional::LerXMLPercentualTotalTributos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "pTotTrib");
  if (!no) return;
  TtotTrib& t = NFSe->Servico.Valores.totTrib;
  t.pTotTribFed = LerDec(no, "pTotTribFed");
  t.pTotTribEst = LerDec(no, "pTotTribEst");
  t.pTotTribMun = LerDec(no, "pTotTribMun");
}

}  // namespace vexa
