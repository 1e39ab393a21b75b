/*
 * Fills the invoice NFSe from the XML text held in Arquivo. LerXml parses the text and hands the
 * root to LerXmlNfse, which finds the data node and passes it to one reader per group; a reader
 * whose group is absent mostly leaves its part of the invoice alone. The readers share NFSe and
 * depend on their order. The clearest case is Servico.MunicipioIncidencia, where 0 means "not
 * found yet": the items are asked first, then the taker's Praca, then infAdicLT. Instalments and
 * the free text are also built up by more than one reader.
 */
#include "Infisc.LerXml.hpp"

#include <vector>

#include "Infisc.GravarXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// An item's description without the classification the writer puts at its end (the
// suffix of a service-list code, digits and dots), whose code goes to AItemLista; a
// description that does not end so is the municipality's text and stays whole.
std::string DescricaoSemClassificacao(const std::string& ADescricao, std::string& AItemLista) {
  // The last occurrence counts, so a description that holds the same mark earlier keeps that part
  // of its text.
  const size_t p = ADescricao.rfind(TNFSeW_Infisc::kClassificacao);
  if (p == std::string::npos || ADescricao.back() != ')') return ADescricao;
  const size_t inicioCodigo = p + TNFSeW_Infisc::kClassificacao.size();
  // The length leaves out the closing parenthesis. In a text of 20 characters whose code starts at
  // position 14, 20 - 1 - 14 = 5 characters are taken, positions 14 to 18, and the ")" at 19 is
  // dropped.
  const std::string codigo = ADescricao.substr(inicioCodigo, ADescricao.size() - 1 - inicioCodigo);
  if (codigo.empty() || codigo.find_first_not_of("0123456789.") != std::string::npos) return ADescricao;
  // Written only once the code has passed the check; on the earlier returns the caller's value
  // stays as it was.
  AItemLista = codigo;
  return ADescricao.substr(0, p);
}

}  // namespace

bool TNFSeR_Infisc::LerXml() {
  PrepararLeitura("TNFSeR_Infisc");

  const TDocumentoLido lido(*this);
  // This searches the whole text, not the tree, so an element such as "nNFS-e" inside Id is enough
  // to mark the document as an NFS-e. The choice sets tpXML only, since both branches end in the
  // same reader.
  tpXML = Arquivo.find("NFS-e") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  const TVexaXmlNode* raiz = lido.Raiz();
  return tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
}

// An RPS and an NFS-e share one layout here, so a change to LerXmlNfse affects both.
bool TNFSeR_Infisc::LerXmlRps(const TVexaXmlNode* ANode) { return LerXmlNfse(ANode); }

bool TNFSeR_Infisc::LerXmlNfse(const TVexaXmlNode* ANode) {
  // Three shapes lead to the data: root/NFS-e/infNFSe, root/NFS-e with the groups directly below
  // it, and root/infNFSe. In the second the NFS-e element itself is the data node.
  const TVexaXmlNode* dados = Filho(ANode, "NFS-e");
  // A wrapper holding the document: its data are in the NFS-e's infNFSe.
  if (dados && Filho(dados, "infNFSe")) dados = Filho(dados, "infNFSe");
  if (!dados) dados = Filho(ANode, "infNFSe");
  // With neither node the result is still true, but no group reader runs, so the return value does
  // not tell whether any data was found.
  if (!dados) return true;

  LerId(dados);
  LerEmitente(dados);
  LerTomador(dados);
  LerDadosObra(dados);
  LerServicos(dados);
  // Must follow LerServicos, which resets the municipality to 0 and then looks for it in the
  // items. Praca is consulted only when no item gave one.
  if (NFSe->Servico.MunicipioIncidencia == 0) LerPraca(Filho(dados, "TomS"));
  LerTotal(dados);
  LerCobranca(dados);
  LerObservacoes(dados);
  LerDespesas(dados);
  LerTransportadora(dados);
  LerFaturas(dados);
  // Runs after LerObservacoes and LerPraca because it may replace the text read by the first and
  // fills the municipality only if both the items and Praca left it at 0.
  LerInformacoesAdic(dados);
  LerCampoLink();
  return true;
}

void TNFSeR_Infisc::LerId(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* id = Filho(ANode, "Id");
  if (!id) return;
  bool ok = false;
  NFSe->cNFSe = LerInt(id, "cNFS-e");
  // The verification code is the number turned back into text, so an absent cNFS-e gives "0"
  // rather than an empty text. infNFSe.ID is derived from it below.
  NFSe->CodigoVerificacao = std::to_string(NFSe->cNFSe);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(id, "natOp"));
  NFSe->SeriePrestacao = LerStr(id, "serie");
  NFSe->Numero = LerStr(id, "nNFS-e");
  NFSe->Competencia = LerData(id, "dEmi", tcDat);
  NFSe->refNF = LerStr(id, "refNF");
  NFSe->infNFSe.ID = OnlyNumber(NFSe->CodigoVerificacao);

  // The issue time on the issue date; an hour or minute out of range raises.
  const std::string hEmi = LerStr(id, "hEmi");
  int ano, mes, dia;
  // Competencia has to be read before this, as it supplies the day. Copy counts from 1: "14:35"
  // gives hour 14 from position 1 and minute 35 from position 4. A missing hEmi gives 0:00, and
  // seconds are always 0.
  DecodeDate(NFSe->Competencia, ano, mes, dia);
  NFSe->DataEmissao =
      EncodeDateTime(ano, mes, dia, StrToIntDef(Copy(hEmi, 1, 2), 0), StrToIntDef(Copy(hEmi, 4, 2), 0), 0, 0);

  NFSe->Servico.CodigoMunicipio = LerStr(id, "cMunFG");
  NFSe->Servico.MunicipioIncidencia = StrToIntDef(NFSe->Servico.CodigoMunicipio, 0);
  NFSe->ModeloNFSe = LerStr(id, "mod");
  const bool cancelada = LerStr(id, "cancelada") == "S";
  NFSe->SituacaoNfse = cancelada ? snCancelado : snNormal;
  NFSe->MotivoCancelamento = LerStr(id, "motCanc");
  NFSe->Producao = LerStr(id, "ambienteEmi") == "1" ? snSim : snNao;
  NFSe->EmpreitadaGlobal = LerStr(id, "empreitadaGlobal") == "1" ? EgConstrucaoCivil : EgOutros;

  // What the writer takes from the RPS, when the document carries it.
  if (Filho(id, "cancelada")) NFSe->StatusRps = cancelada ? srCancelado : srNormal;
  // The guards matter when an answer is read into the note that was sent: without them, an answer
  // lacking these elements would overwrite the values already held.
  if (Filho(id, "tpEmis")) NFSe->TipoEmissao = StrToTipoEmissao(ok, LerStr(id, "tpEmis"));
  if (Filho(id, "canhoto")) NFSe->Canhoto = StrToCanhoto(ok, LerStr(id, "canhoto"));
}

void TNFSeR_Infisc::LerEmitente(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "emit");
  // The provider group has two accepted names; "prest" is tried only when "emit" is absent.
  if (!n) n = Filho(ANode, "prest");
  if (!n) return;
  auto& p = NFSe->Prestador;
  p.RazaoSocial = LerStr(n, "xNome");
  p.NomeFantasia = LerStr(n, "xFant");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(n, "CNPJ");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(n, "IM");
  p.IdentificacaoPrestador.InscricaoEstadual = LerStr(n, "IE");
  LerEndereco(Filho(n, "end"), p.Endereco);
  // An absent or non-numeric regimeTrib counts as 1 and so gives Simples Nacional. A number other
  // than 1 or 2, such as 3, falls to the default, lucro real.
  switch (StrToIntDef(LerStr(n, "regimeTrib"), 1)) {
    case 1: NFSe->RegimeEspecialTributacao = retSimplesNacional; break;
    case 2: NFSe->RegimeEspecialTributacao = retMicroempresarioEmpresaPP; break;
    default: NFSe->RegimeEspecialTributacao = retLucroReal; break;
  }
  p.Contato.Telefone = LerStr(n, "fone");
  p.Contato.Email = LerStr(n, "xEmail");
  p.Contato.xSite = LerStr(n, "xSite");
}

void TNFSeR_Infisc::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  if (!ANode) return;
  e.Endereco = LerStr(ANode, "xLgr");
  e.Numero = LerStr(ANode, "nro");
  e.Complemento = LerStr(ANode, "xCpl");
  e.Bairro = LerStr(ANode, "xBairro");
  e.CodigoMunicipio = LerStr(ANode, "cMun");
  e.xMunicipio = LerStr(ANode, "xMun");
  e.UF = LerStr(ANode, "UF");
  e.CEP = LerStr(ANode, "CEP");
  // When the document gives no municipality name, it is looked up from the cMun code. The lookup
  // also yields a UF, used only if the document had none, so a UF that was stated is never
  // replaced.
  if (e.xMunicipio.empty()) {
    std::string uf;
    e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
    if (e.UF.empty()) e.UF = uf;
  }
  e.CodigoPais = LerInt(ANode, "cPais");
  e.xPais = LerStr(ANode, "xPais");
}

void TNFSeR_Infisc::LerTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "TomS");
  if (!n) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(n, "xNome");
  // The taker may be a person or a company, so the helper gets the whole group instead of the CNPJ
  // element alone, as LerEmitente reads it.
  t.IdentificacaoTomador.CpfCnpj = ObterCNPJCPF(n);
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(n, "IM");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(n, "IE");
  // The taker's address group is called "ender" while the provider's is "end"; the fields inside
  // are the same, so LerEndereco serves both.
  LerEndereco(Filho(n, "ender"), t.Endereco);
  t.Contato.Telefone = LerStr(n, "fone");
  t.Contato.Email = LerStr(n, "xEmail");
}

// The address of the works uses element names of its own, so LerEndereco cannot read it. Here a
// missing municipality name is not looked up from the code.
void TNFSeR_Infisc::LerDadosObra(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "dadosDaObra");
  if (!n) return;
  auto& c = NFSe->ConstrucaoCivil;
  c.Endereco.Endereco = LerStr(n, "xLogObra");
  c.Endereco.Complemento = LerStr(n, "xComplObra");
  c.Endereco.Numero = LerStr(n, "vNumeroObra");
  c.Endereco.Bairro = LerStr(n, "xBairroObra");
  c.Endereco.CEP = LerStr(n, "xCepObra");
  c.Endereco.CodigoMunicipio = LerStr(n, "cCidadeObra");
  c.Endereco.xMunicipio = LerStr(n, "xCidadeObra");
  c.Endereco.UF = LerStr(n, "xUfObra");
  c.Endereco.CodigoPais = LerInt(n, "cPaisObra");
  c.Endereco.xPais = LerStr(n, "xPaisObra");
  c.Art = LerStr(n, "numeroArt");
  c.nCei = LerStr(n, "numeroCei");
  c.nProj = LerStr(n, "numeroProj");
  c.nMatri = LerStr(n, "numeroMatri");
}

void TNFSeR_Infisc::LerServicos(const TVexaXmlNode* ANode) {
  // Reset even when there is no "det", because 0 is what LerPraca and LerInformacoesAdic test for.
  // The cMunFG value that LerId stored here would otherwise keep them from being consulted; it
  // remains in CodigoMunicipio.
  NFSe->Servico.MunicipioIncidencia = 0;
  const TVexaXmlNodeArray dets = Filhos(ANode, "det");
  if (dets.empty()) return;
  NFSe->Servico.ItemServico.Clear();
  for (const TVexaXmlNode* det : dets) {
    const TVexaXmlNode* s = Filho(det, "serv");
    // Checked before New, so a "det" without "serv" leaves no empty item in the list.
    if (!s) continue;
    auto& it = *NFSe->Servico.ItemServico.New();
    it.CodServ = LerStr(s, "cServ");
    // The classification is cut off first, which also fills ItemListaServico, and line breaks are
    // restored in what remains. The service code is put in front last: cServ "101" with "Suporte"
    // becomes "101 - Suporte".
    it.Descricao = RestaurarQuebras(DescricaoSemClassificacao(LerStr(s, "xServ"), it.ItemListaServico));
    if (!it.CodServ.empty()) it.Descricao = it.CodServ + " - " + it.Descricao;
    if (Filho(s, "uTrib")) it.Unidade = LerStr(s, "uTrib");
    it.Quantidade = LerDec(s, "qTrib");
    it.ValorUnitario = LerDec(s, "vUnit");
    it.ValorTotal = LerDec(s, "vServ");
    it.DescontoIncondicionado = LerDec(s, "vDesc");
    it.ValorDeducoes = LerDec(s, "vDed");
    it.Aliquota = LerDec(s, "pISS");
    it.ValorISS = LerDec(s, "vISS");
    it.BaseCalculo = LerDec(s, "vBCISS");
    it.AliqReducao = LerDec(s, "pRed");
    it.ValorReducao = LerDec(s, "vRed");
    // Version 1.0 writes the income tax as vRetIRF.
    it.ValorIRRF = Filho(s, "vRetIR") ? LerDec(s, "vRetIR") : LerDec(s, "vRetIRF");
    it.AliqRetIRRF = LerDec(s, "pRetIR");
    it.ValorBCRetIRRF = LerDec(s, "vBCRetIR");
    // The withheld PIS has two element names: the vRetLei10833 one is asked first and the lambda
    // offers vRetPISPASEP. COFINS and CSLL below follow the same pattern.
    it.ValorPIS = LerDecSenao(s, "vRetLei10833-PIS-PASEP", [&] { return LerDec(s, "vRetPISPASEP"); });
    it.AliqRetPIS = LerDec(s, "pRetPISPASEP");
    it.ValorBCPIS = LerDec(s, "vBCPISPASEP");
    it.ValorCOFINS = LerDecSenao(s, "vRetLei10833-COFINS", [&] { return LerDec(s, "vRetCOFINS"); });
    it.AliqRetCOFINS = LerDec(s, "pRetCOFINS");
    it.ValorBCCOFINS = LerDec(s, "vBCCOFINS");
    it.ValorCSLL = LerDecSenao(s, "vRetLei10833-CSLL", [&] { return LerDec(s, "vRetCSLL"); });
    it.AliqRetCSLL = LerDec(s, "pRetCSLL");
    it.ValorBCCSLL = LerDec(s, "vBCCSLL");
    it.ValorINSS = LerDec(s, "vRetINSS");
    it.AliqRetINSS = LerDec(s, "pRetINSS");
    it.ValorBCINSS = LerDec(s, "vBCINSS");
    it.CodLCServ = LerStr(s, "cLCServ");

    // ISSST is a child of "det", not of "serv". It comes after the serv fields because its base
    // replaces theirs: vBCISS 100 and vBCST 80 leave BaseCalculo at 80.
    if (const TVexaXmlNode* st = Filho(det, "ISSST")) {
      it.AliqISSST = LerDec(st, "pISSST");
      it.ValorISSST = LerDec(st, "vISSST");
      it.BaseCalculo = LerDec(st, "vBCST");
    }
    it.totalAproxTribServ = LerDec(s, "totalAproxTribServ");
    // The first item with a non-zero localTributacao decides for the whole invoice; later items
    // cannot change it.
    if (NFSe->Servico.MunicipioIncidencia == 0) NFSe->Servico.MunicipioIncidencia = LerInt(s, "localTributacao");
  }
}

void TNFSeR_Infisc::LerPraca(const TVexaXmlNode* ANode) {
  const std::string praca = LerStr(ANode, "Praca");
  if (praca.empty()) return;
  // The name may hold a hyphen itself: the UF follows the last one.
  const size_t hifen = praca.rfind('-');
  // "Embu-Guaçu-SP" splits into "Embu-Guaçu" and "SP". A text with no hyphen gets code 0 without a
  // lookup and ends in the same alert as an unknown name.
  const int codigo =
      hifen == std::string::npos ? 0 : ObterCodigoMunicipio(praca.substr(0, hifen), praca.substr(hifen + 1));
  // An unknown place is an alert, not an error: the municipality stays 0 and infAdicLT may still
  // supply it.
  if (codigo == 0)
    ListaDeAlertas.push_back("Município desconhecido em Praca: \"" + praca + "\"");
  else
    NFSe->Servico.MunicipioIncidencia = codigo;
}

void TNFSeR_Infisc::LerTotal(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "total");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorServicos = LerDec(n, "vServ");
  v.DescontoIncondicionado = LerDec(n, "vDesc");
  if (Filho(n, "vOutro")) v.OutrosDescontos = LerDec(n, "vOutro");
  v.ValorLiquidoNfse = LerDec(n, "vtLiq");
  // Computed, not read: vServ 1000 with vDesc 50 and no conditional discount gives 950. The
  // conditional discount is not read here, so the value already in the invoice counts, and vOutro
  // is not subtracted.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  v.ValorDespesasNaoTributaveis = LerDec(n, "vtDespesas");
  v.totalAproxTrib = LerDec(n, "totalAproxTrib");
  // ISS and Ret are nested inside "total", so these readers get that node and not the data node.
  LerISS(n);
  LerRetencao(n);
}

void TNFSeR_Infisc::LerISS(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "ISS");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.BaseCalculo = LerDec(n, "vBCISS");
  v.ValorIss = LerDec(n, "vISS");
  v.ValorIssRetido = LerDec(n, "vSTISS");
  // Only a positive withheld amount sets the flag; zero leaves IssRetido as it was.
  if (v.ValorIssRetido > 0) v.IssRetido = stRetencao;
}

void TNFSeR_Infisc::LerRetencao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Ret");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorIr = LerDec(n, "vRetIR");
  v.ValorPis = LerDec(n, "vRetPISPASEP");
  v.ValorCofins = LerDec(n, "vRetCOFINS");
  v.ValorCsll = LerDec(n, "vRetCSLL");
  v.ValorInss = LerDec(n, "vRetINSS");
  // Sums the five federal amounts and leaves the withheld ISS out: IR 15, PIS 6.50, COFINS 30,
  // CSLL 10 and INSS 110 give 171.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

void TNFSeR_Infisc::LerCobranca(const TVexaXmlNode* ANode) {
  // Version 1.0 instalments: one "dup" each.
  const TVexaXmlNode* n = Filho(ANode, "cobr");
  if (!n) return;
  auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  parcelas.Clear();
  for (const TVexaXmlNode* dup : Filhos(n, "dup")) {
    auto& p = *parcelas.New();
    p.Parcela = LerStr(dup, "nDup");
    p.DataVencimento = LerData(dup, "dVenc", tcDat);
    p.Valor = LerDec(dup, "vDup");
  }
  // The count of the instalments is the number the document states.
  NFSe->CondicaoPagamento.QtdParcela = parcelas.Count();
}

void TNFSeR_Infisc::LerFaturas(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "faturas");
  if (!n) return;
  auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  // With a "cobr" group, LerCobranca has already cleared and filled the list, and the invoices are
  // added to it: two "dup" and three "fat" give five instalments. Without one, the old list is
  // still there and must be cleared here.
  if (!Filho(ANode, "cobr")) parcelas.Clear();
  for (const TVexaXmlNode* fat : Filhos(n, "fat")) {
    auto& p = *parcelas.New();
    p.Parcela = LerStr(fat, "nFat");
    p.DataVencimento = LerData(fat, "dVenc", tcDat);
    p.Valor = LerDec(fat, "vFat");
  }
  NFSe->CondicaoPagamento.QtdParcela = parcelas.Count();
}

void TNFSeR_Infisc::LerObservacoes(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Observacoes");
  if (!n) return;
  const TVexaXmlNode* inf = Filho(n, "xInf");
  if (!inf) inf = Filho(n, "xinf");  // as the writer spells it
  NFSe->OutrasInformacoes = RestaurarQuebras(ObterConteudo(inf, tcStr).AsString());
}

void TNFSeR_Infisc::LerDespesas(const TVexaXmlNode* ANode) {
  const TVexaXmlNodeArray grupos = Filhos(ANode, "despesas");
  if (grupos.empty()) return;
  // Cleared once, before the loop, because "despesas" may repeat and all its groups add to the
  // same list.
  NFSe->Despesa.Clear();
  for (const TVexaXmlNode* g : grupos) {
    // Each "despesa" is one expense; a group without them holds one expense itself.
    const TVexaXmlNodeArray despesa = Filhos(g, "despesa");
    // Copied to a vector so that the group itself can stand in as the only entry and one loop
    // reads both shapes. A group with three "despesa" and another with none give four expenses.
    std::vector<const TVexaXmlNode*> itens(despesa.begin(), despesa.end());
    if (itens.empty()) itens.push_back(g);
    for (const TVexaXmlNode* d : itens) {
      auto& e = *NFSe->Despesa.New();
      e.nItemDesp = LerStr(d, "nItemDesp");
      e.xDesp = LerStr(d, "xDesp");
      e.dDesp = LerData(d, "dDesp", tcDat);
      e.vDesp = LerDec(d, "vDesp");
    }
  }
}

void TNFSeR_Infisc::LerTransportadora(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "transportadora");
  if (!n) return;
  auto& t = NFSe->Transportadora;
  bool ok = false;
  t.xNomeTrans = LerStr(n, "xNomeTrans");
  t.xCpfCnpjTrans = LerStr(n, "xCpfCnpjTrans");
  t.xInscEstTrans = LerStr(n, "xInscEstTrans");
  t.xPlacaTrans = LerStr(n, "xPlacaTrans");
  t.xEndTrans = LerStr(n, "xEndTrans");
  t.cMunTrans = LerInt(n, "cMunTrans");
  t.xMunTrans = LerStr(n, "xMunTrans");
  t.xUFTrans = LerStr(n, "xUfTrans");
  t.cPaisTrans = LerInt(n, "cPaisTrans");
  t.xPaisTrans = LerStr(n, "xPaisTrans");
  t.vTipoFreteTrans = StrToTipoFrete(ok, LerStr(n, "vTipoFreteTrans"));
}

void TNFSeR_Infisc::LerInformacoesAdic(const TVexaXmlNode* ANode) {
  // Three outcomes: "infAdic" pieces replace whatever text was there, "Observacoes" alone keeps
  // what LerObservacoes stored, and with neither of them the text is emptied.
  const TVexaXmlNodeArray pecas = Filhos(ANode, "infAdic");
  // A version 1.0 document keeps the observation read from "Observacoes".
  if (!pecas.empty() || !Filho(ANode, "Observacoes")) {
    // The pieces are joined as written: a blank at a cut belongs to the text.
    std::string texto;
    for (const TVexaXmlNode* p : pecas) texto += p->Content();
    NFSe->OutrasInformacoes = RestaurarQuebras(Trim(texto));
  }
  NFSe->infAdicAT = LerStr(ANode, "infAdicAT") == "1" ? snSim : snNao;
  // Version 1.1 states the place of the tax here too: it stands where no item named it.
  if (NFSe->Servico.MunicipioIncidencia == 0) NFSe->Servico.MunicipioIncidencia = LerInt(ANode, "infAdicLT");
}

}  // namespace vexa
